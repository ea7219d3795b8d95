// The HTTP service's own rules: which addresses it sends to, ASCII text, form encoding, the
// record of requests, local files, and polling, with a fake transport.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/http_fake.h"

using namespace platform;

namespace {

// Drives the HTTP service with a fake transport, so no request leaves the process. What the
// service did is read in three places: the fake's seen list for what reached the transport,
// engine.http.requests for the record, and the returned request for its outcome. The fake answers
// from its table by path; a path without an entry stays held until Answer is called or the
// transport goes away. The log listener gathers messages so that tests can count them.
class HttpServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = std::make_unique<FakeHttpTransport>();
        // The raw pointer is taken before the move, because the engine owns the transport
        // afterwards. It must not be used once a test has replaced that transport.
        fake = f.get();
        engine.http.SetTransport(std::move(f));
        engine.log.echoLevel = 99;
        engine.log.AddListener([this](LogLevel, const std::string& m) { logged.push_back(m); });
    }
    MemorySettingsStore store;
    Engine engine{store};
    FakeHttpTransport* fake = nullptr;
    std::vector<std::string> logged;
};

TEST_F(HttpServiceTest, PlainHttpGoesOnlyToLoopbackHostsAndHttpsAnywhere) {
    const std::pair<const char*, bool> cases[] = {
        {"https://slots.example.com/a", true},    {"HTTPS://Slots.Example.com/a", true},
        {"http://127.0.0.1:8080/a", true},        {"http://127.9.8.7/a", true},
        {"http://localhost:1/a", true},           {"http://[::1]:8080/a", true},
        {"http://example.com/a", false},          {"http://10.0.0.1/a", false},
        {"http://128.0.0.1/a", false},            {"http://127.0.0.1.evil.example/a", false},
        {"http://127.0.0.1@evil.example/a", false}, {"http://[::2]/a", false},
        {"http://localhost.example.com/a", false}, {"ftp://127.0.0.1/a", false},
        {"gopher://x/", false},                   {"127.0.0.1:8080/a", false}};
    for (auto [url, allowed] : cases) {
        // Counting from the size before the call ties the difference to this one URL.
        const std::size_t before = fake->seen.size();
        auto req = engine.http.PostForm(url, {{"a", "1"}});
        EXPECT_EQ(fake->seen.size() - before, allowed ? 1u : 0u) << url;
        if (!allowed) {
            EXPECT_TRUE(req->isDone()) << url;
            // rfind with position 0 matches only at the start, so this asks whether the error
            // begins with "refused".
            EXPECT_EQ(req->error().rfind("refused", 0), 0u) << url << ": " << req->error();
        }
    }
    EXPECT_EQ(engine.http.requests.size(), std::size(cases)) << "refused requests are recorded too";
    // One log line per refused address, not one per request.
    const std::size_t lines = logged.size();
    EXPECT_GE(lines, 1u);
    // The table already had example.com refused with path /a. Path /b on the same host adds no
    // line, so the service does not tell addresses apart by their full URL.
    engine.http.Get("http://example.com/b");
    EXPECT_EQ(logged.size(), lines);
}

TEST_F(HttpServiceTest, TextFieldsAreSentAsAsciiAndUrlEncodedInOrder) {
    fake->table["/f"] = {"ok"};
    auto req = engine.http.PostForm("http://127.0.0.1/f", {{"name", "Zoë & Co=日本"}, {"exp", "0"}, {"e", ""}});
    // ASCII replacement runs before escaping: ë becomes ? and then %3F, and the two Japanese
    // characters give two %3F. An empty value still sends its name, as "e=".
    EXPECT_EQ(req->outgoing().FormBody(), "name=Zo%3F%20%26%20Co%3D%3F%3F&exp=0&e=");
    EXPECT_EQ(engine.http.requests.back().fields[0].value, "Zo? & Co=??");
    // Multipart values and file names get the ASCII replacement but no URL escaping; the two bytes
    // of ü count as one character.
    auto multi = engine.http.PostMultipart("http://127.0.0.1/f", {{"device", "ü"}}, {{"fileUpload", "é.jpg", "x/y", "\xff\xfe"}});
    EXPECT_EQ(multi->outgoing().fields[0].value, "?");
    EXPECT_EQ(multi->outgoing().files[0].fileName, "?.jpg");
    EXPECT_EQ(multi->outgoing().files[0].bytes, "\xff\xfe") << "file bytes are sent as they are";
}

TEST(HttpText, AsciiReplacesEachCharacterByOneQuestionMark) {
    // A truncated sequence counts once: E2 82 gives one mark, and the A after it is kept. Stray
    // continuation bytes count singly, so 80 80 gives two.
    const std::pair<std::string, std::string> cases[] = {
        {"PLAYER", "PLAYER"},      {"Zoë", "Zo?"},         {"日本語", "???"},   {"a\xF0\x9F\x8E\xB0z", "a?z"},
        {"\xFF" "a", "?a"},        {"\xE2\x82", "?"},       {"\xE2\x82" "A", "?A"}, {"\x80\x80", "??"},
        {"tab\tok", "tab\tok"},    {"", ""}};
    for (auto& [in, out] : cases) EXPECT_EQ(ToAscii(in), out) << in;
    EXPECT_EQ(UrlEscape("a-b_c.d~e f/g%"), "a-b_c.d~e%20f%2Fg%25");
    // The query and fragment are left out, and an address without a path yields "/".
    EXPECT_EQ(UrlPath("https://h:1/a/b.jpg?x=1#y"), "/a/b.jpg");
    EXPECT_EQ(UrlPath("http://h"), "/");
}

TEST_F(HttpServiceTest, EveryRequestIsRecordedWithItsGameTime) {
    Engine::RegisterScene("http-empty", [](Scene&) {});
    engine.StartScene("http-empty");
    engine.Advance(1.5);
    engine.http.PostMultipart("https://s.example/u", {{"game", "g"}}, {{"fileUpload", "d.jpg", "application/octet-stream", "abcd"}});
    engine.http.Get("https://s.example/p.jpg");
    ASSERT_EQ(engine.http.requests.size(), 2u);
    const HttpRecord& up = engine.http.requests[0];
    EXPECT_EQ(up.method, "POST");
    EXPECT_EQ(up.url, "https://s.example/u");
    ASSERT_EQ(up.fields.size(), 1u);
    EXPECT_EQ(up.fields[0].name, "game");
    ASSERT_EQ(up.files.size(), 1u);
    EXPECT_EQ(up.files[0].fileName, "d.jpg");
    EXPECT_EQ(up.files[0].size, 4u);
    // The time is the engine's game time, 1.5 after the single Advance above, and not the clock of
    // the machine.
    EXPECT_DOUBLE_EQ(up.t, 1.5);
    EXPECT_EQ(engine.http.requests[1].method, "GET");

    // Switching recording off stops the list from growing, so it stays at the two earlier
    // requests.
    engine.recording = false;
    engine.http.Get("https://s.example/q.jpg");
    EXPECT_EQ(engine.http.requests.size(), 2u);
}

TEST_F(HttpServiceTest, RequestsEndWhenPolledAndHeldOnesInAnyOrder) {
    fake->table["/now"] = {"answered"};
    auto now = engine.http.Get("https://s.example/now");
    auto a = engine.http.Get("https://s.example/a");
    auto b = engine.http.Get("https://s.example/b");
    // The request for /now has its answer in the table but still counts as in flight, because
    // nothing has polled it yet.
    EXPECT_EQ(engine.http.InFlight(), 3u);
    EXPECT_TRUE(now->isDone());
    EXPECT_EQ(now->text(), "answered");
    EXPECT_EQ(now->status(), 200);
    EXPECT_FALSE(a->isDone());
    // The index counts held requests only: a is 0 and b is 1, since /now was answered from the
    // table.
    fake->Answer(1, {"no such thing", 404});
    EXPECT_TRUE(b->isDone());
    EXPECT_EQ(b->error(), "HTTP 404");
    EXPECT_EQ(b->text(), "no such thing") << "an error reply keeps its body";
    EXPECT_FALSE(a->isDone());
    // Status 0 stands for no HTTP reply, and the transport's own error text is passed on
    // unchanged; with a 404 the error is made from the status.
    fake->Answer(0, {"", 0, "connection refused"});
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(a->error(), "connection refused");
    EXPECT_EQ(engine.http.InFlight(), 0u);
}

TEST_F(HttpServiceTest, WithoutATransportTheEngineIsOffline) {
    MemorySettingsStore s;
    Engine offline(s);
    // A loopback address passes the address rule, so the error can come only from the lack of a
    // transport.
    auto req = offline.http.PostForm("http://127.0.0.1:8080/x", {});
    EXPECT_TRUE(req->isDone());
    EXPECT_FALSE(req->error().empty());
    EXPECT_EQ(offline.http.InFlight(), 0u);
}

TEST_F(HttpServiceTest, ReplacingTheTransportEndsWhatTheOldOneCarried) {
    auto held = engine.http.Get("https://s.example/held");
    engine.http.SetTransport(nullptr);
    EXPECT_TRUE(held->isDone());
    EXPECT_FALSE(held->error().empty());
    EXPECT_EQ(engine.http.InFlight(), 0u);
}

TEST_F(HttpServiceTest, FileAddressesReadALocalFile) {
    // The process id in the name keeps test processes running side by side off each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("slots-http-file-" + std::to_string(::getpid()));
    // The explicit length keeps the leading zero byte, which would otherwise end the string. The
    // temporary stream closes at the end of the statement, before the file is read.
    std::ofstream(path, std::ios::binary) << std::string("\x00\x01pic", 5);
    auto req = engine.http.Get("file://" + path.string());
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->text(), std::string("\x00\x01pic", 5));
    EXPECT_TRUE(fake->seen.empty()) << "local files never reach the transport";
    std::filesystem::remove(path);
    auto missing = engine.http.Get("file://" + path.string());
    EXPECT_TRUE(missing->isDone());
    EXPECT_NE(missing->error(), "");
    EXPECT_EQ(missing->text(), "");
    auto dir = engine.http.Get("file://" + std::filesystem::temp_directory_path().string());
    EXPECT_NE(dir->error(), "") << "a directory is not a file";
}

TEST(HttpRequestLife, ARequestMayOutliveItsEngine) {
    // Declared outside the block so that it outlives the engine. The fake has no answer for /x, so
    // the request is still open when the engine is destroyed, and it must end with an error then.
    HttpRequestRef kept;
    {
        MemorySettingsStore s;
        Engine e(s);
        e.http.SetTransport(std::make_unique<FakeHttpTransport>());
        kept = e.http.Get("https://s.example/x");
    }
    EXPECT_TRUE(kept->isDone());
    EXPECT_FALSE(kept->error().empty());
}

}  // namespace
