#pragma once
// A transport for unit tests: answers from the test's table by URL path, and holds requests
// to other paths until the test answers them itself (in any order).
//
//   auto fake = std::make_unique<FakeHttpTransport>();
//   fake->table["/SLOTs/PHP/jackpot.php"] = {"123456.7"};
//   FakeHttpTransport* f = fake.get();
//   engine.http.SetTransport(std::move(fake));
#include <map>
#include <string>
#include <vector>

#include "platform/http.h"

namespace platform {

class FakeHttpTransport final : public HttpTransport {
public:
    struct Reply {
        Reply(std::string b = "", long s = 200, std::string e = "")
            : body(std::move(b)), status(s), error(std::move(e)) {}
        std::string body;
        long status;
        std::string error;  // non-empty: the transfer fails (the body is then dropped)
    };
    // Replies by URL path; a request to a listed path is answered when it is first polled.
    std::map<std::string, Reply> table;
    // Everything sent through this transport, in order, with bodies and files.
    std::vector<HttpRequestRef> seen;
    // Requests to paths missing from the table, waiting for Answer.
    std::vector<HttpRequestRef> held;

    // Answers held request `index` (its place in `held`) and removes it from `held`.
    void Answer(std::size_t index, const Reply& reply);

    void Begin(HttpRequestRef req) override;
    void Pump() override;
    ~FakeHttpTransport() override;

private:
    std::vector<HttpRequestRef> due_;
};

}  // namespace platform
