// The server's request handling: any bytes a client sends on a connection (request line,
// headers, URL-encoded forms, multipart uploads, pipelined requests) are answered without a
// crash and without an internal error; a refused request changes nothing; and nothing that is
// stored was left unchecked. The real request reader, routes and limits run on the input as a
// connection feeds them, with an in-memory store.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "avatar_picture.h"
#include "http/request_reader.h"
#include "http/response_writer.h"
#include "http_api.h"
#include "jackpot_pool.h"
#include "server_app.h"
#include "validate.h"

namespace {

// The store: maps, a count of changes, and a check of everything that reaches it.
class MemoryStorage final : public server::Storage {
public:
    // Goes up with each stored record, avatar and jackpot request. The target compares it before
    // and after a request to see whether a refusal wrote something.
    long changes = 0;

    // Saves the records one by one and returns one outcome per write in the same order, so outcome
    // i belongs to write i.
    std::vector<std::optional<server::Refusal>> SavePlayers(std::span<const server::RecordWrite> writes,
                                                            std::int64_t) override {
        std::vector<std::optional<server::Refusal>> outcomes;
        for (const server::RecordWrite& write : writes) outcomes.push_back(Save(write.record));
        return outcomes;
    }
    std::optional<server::Refusal> Save(const server::PlayerRecord& r) {
        fuzz::Require(server::IsGameId(r.game) && server::IsDeviceId(r.device) && server::IsPlayerName(r.name) &&
                          server::IsCredit(r.credit) && server::IsAvatarRef(r.avatar, r.device) && r.exp >= 0 &&
                          r.level >= 0,
                      "only checked records are stored");
        auto key = std::make_pair(r.game, r.device);
        // The order number is given at a player's first save only. Later saves replace the record
        // but keep its place among ties.
        if (!players_.count(key)) order_[key] = next_++;
        players_[key] = r;
        ++changes;
        return std::nullopt;
    }
    // Sorts the game's players afresh on each call. The asking device gets its own row back even
    // when it ranks below the top rows, and nothing when it has no record in this game.
    server::RankingView ReadRanking(std::string_view game, std::string_view device, int top) override {
        std::vector<server::RankedPlayer> all;
        for (const auto& [key, r] : players_)
            if (key.first == game) all.push_back({r, 0});
        // Negating puts the higher exp first, then the higher level, and a full tie goes to the
        // player saved first. Save lets in no negative exp or level, so the negation cannot
        // overflow. It also fills order_ for each player, so the [] lookups here insert nothing.
        std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
            return std::make_tuple(-a.player.exp, -a.player.level, order_[{a.player.game, a.player.device}]) <
                   std::make_tuple(-b.player.exp, -b.player.level, order_[{b.player.game, b.player.device}]);
        });
        server::TopRows rows;
        std::optional<server::RankedPlayer> own;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Ranks are positions counted from 1, so two players with equal exp and level still
            // get different ranks, such as 1 and 2.
            all[i].rank = static_cast<std::int64_t>(i) + 1;
            if (static_cast<int>(i) < top) rows.push_back(all[i]);
            if (all[i].player.device == device) own = all[i];
        }
        return {std::make_shared<const server::TopRows>(std::move(rows)), own};
    }
    // Grants every charge, so the store never turns a request away for its rate, however many
    // inputs have run before.
    std::optional<server::Refusal> Charge(std::span<const server::RateCharge>, std::int64_t) override {
        return std::nullopt;
    }
    std::optional<server::Refusal> SaveAvatar(std::string_view game, std::string_view device,
                                              std::string_view jpeg) override {
        fuzz::Require(server::IsGameId(game) && server::IsDeviceId(device) && !server::AvatarProblem(jpeg),
                      "only checked avatars are stored");
        // The layout is a variant, and std::get on the wrong alternative throws, so
        // holds_alternative has to be tested first. Comparing the end of the layout with the size
        // catches bytes left behind the picture.
        fuzz::Require(std::holds_alternative<server::JpegLayout>(server::ReadJpegLayout(jpeg)) &&
                          !std::get<server::JpegLayout>(server::ReadJpegLayout(jpeg)).progressive &&
                          std::get<server::JpegLayout>(server::ReadJpegLayout(jpeg)).end == jpeg.size(),
                      "what is stored is the server's own baseline encoding, nothing after its end");
        // A second upload for the same game and device replaces the first, so there is at most one
        // picture a player.
        avatars_[{std::string(game), std::string(device)}] = std::string(jpeg);
        ++changes;
        return std::nullopt;
    }
    std::optional<server::AvatarRow> LoadAvatar(std::string_view game, std::string_view device) override {
        fuzz::Require(server::IsGameId(game) && server::IsDeviceId(device), "avatars are looked up by checked names");
        auto it = avatars_.find({std::string(game), std::string(device)});
        if (it == avatars_.end()) return std::nullopt;
        return server::AvatarRow{it->second, true};
    }
    void ReplaceOldAvatar(std::string_view, std::string_view, std::optional<std::string_view>) override {
        fuzz::Require(false, "only avatars of the server's own encoding are stored here");
    }
    void Housekeep(std::int64_t) override {}
    // A game without a pool answers the seed and gets no entry, so reading changes nothing. The
    // pool is created by ApplyJackpot.
    std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) override {
        auto it = pools_.find(std::string(game));
        return it == pools_.end() ? seed : it->second.Amount();
    }
    std::vector<server::JackpotAnswer> ApplyJackpot(std::span<const server::JackpotRequest> requests, std::int64_t seed,
                                                    std::int64_t) override {
        std::vector<server::JackpotAnswer> answers;
        for (const auto& q : requests) {
            fuzz::Require(server::IsGameId(q.game), "jackpots are kept under checked names");
            // The seed counts only when the game has no pool yet. An existing pool keeps its
            // amount, because try_emplace leaves it alone. Requests are applied in order, so two
            // for one game in the same batch build on each other.
            auto it = pools_.try_emplace(q.game, seed).first;
            answers.push_back({it->second.Apply(q.add, q.win), std::nullopt});
            ++changes;
        }
        return answers;
    }

private:
    // Keyed by game and device together, so one device can hold a separate record in each game.
    std::map<std::pair<std::string, std::string>, server::PlayerRecord> players_;
    std::map<std::pair<std::string, std::string>, long> order_;
    long next_ = 0;
    std::map<std::pair<std::string, std::string>, std::string> avatars_;
    std::map<std::string, server::JackpotPool> pools_;
};

// The order of the members matters: they are built from top to bottom, and the committers and the
// api are given members declared above them. Storage comes first and is therefore also destroyed
// last.
struct Server {
    MemoryStorage storage;
    server::JackpotCommitter jackpot{storage, server::JackpotPool::kDefaultSeed, server::JackpotCommitter::Mode::kPerRequest};
    server::RecordCommitter records{storage};
    server::GameApi api{storage, records, jackpot};
    server::http::Limits limits;
    Server() { limits.max_body_bytes = server::kMaxPayload; }
};

// Returns the three-digit status of the final answer, or -1 when there is no well-formed status
// line. The target's check for at least 200 turns that -1 into a crash.
int StatusOf(std::string_view answer) {
    // "HTTP/1.1 NNN ...", after any interim "100 Continue".
    while (answer.substr(0, 10) == "HTTP/1.1 1" && answer.find("\r\n\r\n") != std::string_view::npos)
        answer.remove_prefix(answer.find("\r\n\r\n") + 4);
    // The prefix takes nine characters and the status three, so anything shorter than twelve
    // cannot hold both.
    if (answer.size() < 12 || answer.substr(0, 9) != "HTTP/1.1 ") return -1;
    int status = 0;
    // Reads one digit at a time: "404" becomes 4, then 40, then 404.
    for (std::size_t i = 9; i < 12; ++i) {
        if (answer[i] < '0' || answer[i] > '9') return -1;
        status = status * 10 + (answer[i] - '0');
    }
    return status;
}

// Builds a whole upload request. Content-Length is taken from the finished body, so the reader
// knows where the upload ends and text appended after it is read as the next request.
std::string Multipart(const std::string& boundary, const std::string& game, const std::string& device,
                      const std::string& file, const std::string& jpeg) {
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"game\"\r\n\r\n" + game +
                             "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"device\"\r\n\r\n" +
                             device + "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"fileUpload\"; filename=\"" + file +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + jpeg + "\r\n--" + boundary +
                             "--\r\n";
    return "POST /SLOTs/PHP/uploadPNG.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
           boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Uploads carry pictures, which the text seeds cannot: these are made here.
    const std::string jpeg = fuzz::SampleJpeg(24, 16);
    // The third seed puts a download right behind the upload on the same connection, asking for
    // the avatar under the game and device just sent.
    fuzz::WriteGeneratedSeeds(*argc, *argv,
                              {{"gen-upload", Multipart("b0undary", "Game", "dev-1", "dev-1.jpg", jpeg)},
                               {"gen-upload-png", Multipart("xyz", "Game2", "p_2", "p_2.jpg", fuzz::SamplePng(8, 8))},
                               {"gen-upload-then-download",
                                Multipart("q", "Game3", "abc", "abc.jpg", fuzz::SampleJpeg(8, 8, 20)) +
                                    "GET /SLOTs/PHP/avatars/Game3/abc.jpg HTTP/1.1\r\nHost: x\r\n\r\n"}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using server::http::RequestReader;
    static Server* s = new Server();  // state carries over between inputs, as on a live server
    std::string_view in(reinterpret_cast<const char*>(data), size);
    RequestReader reader(s->limits, s->api);
    // Only complete requests count towards the eight. Rounds that wait for more of a body do not,
    // so the breaks below have to end those.
    for (int request = 0; request < 8;) {
        // As a connection does: read until a request is complete, refused, or needs more bytes.
        const std::size_t used = reader.Read(in);
        // Drops only what the reader took. The bytes left over are the next pipelined request or
        // the rest of this one.
        in.remove_prefix(used);
        // Taken anew in each round, because the storage lives on between inputs and earlier
        // requests have already raised the count.
        const long changesBefore = s->storage.changes;
        if (reader.stage() == RequestReader::Stage::kRefused) {
            // Of the codes from 400 to 599 only 500 fails here: a 413 or a 501 passes.
            const int status = reader.refusal().status;
            fuzz::Require(status >= 400 && status < 600 && status != 500, "a refusal is a client error");
            fuzz::Require(!reader.refusal().reason.empty(), "a refusal says why");
            break;
        }
        if (reader.stage() == RequestReader::Stage::kHead) break;                  // the rest never came
        if (reader.stage() == RequestReader::Stage::kBody) {
            // When no byte was taken the next round would find the same state, so going on would
            // loop forever.
            if (used == 0) break;
            continue;
        }
        ++request;
        // Asked before TakeRequest, while the reader still holds the request this answer belongs
        // to.
        const bool close = reader.wants_close();
        server::http::Request req = reader.TakeRequest();
        // Noted now because req is moved into Handle, and the serializer needs to know about HEAD
        // afterwards.
        const bool head = req.method == "HEAD";
        std::optional<server::http::Response> response;
        // The reply is written through a reference to a local of this round, so it has to arrive
        // before the round ends. Running the work inline and committing per request makes it
        // available as soon as Handle returns.
        s->api.Handle(
            std::move(req), [&response](server::http::Response r) { response = std::move(r); },
            [](std::function<void()> work) { work(); });  // the work a worker would do, at once
        fuzz::Require(response.has_value(), "every request is answered (at once, with one commit a request)");
        const std::string answer =
            server::http::SerializeResponse(*response, head, close ? server::http::Persistence::kClose : server::http::Persistence::kKeepAlive);
        const int status = StatusOf(answer);
        fuzz::Require(status >= 200 && status < 600, "every answer starts with a status line");
        fuzz::Require(status != 500, "no request makes the server fail inside");
        // Only refusals are held to this. An answer below 400 may have changed the store or just
        // read it.
        if (status >= 400) fuzz::Require(s->storage.changes == changesBefore, "a refused request changes nothing");
        // Once the answer has announced a close, bytes still left in the input are not read.
        if (close) break;
    }
    return 0;
}
