// The QA driver's online commands against the real slots-server: pointing the scene at a
// server, waiting for replies, typing, picking, and the ranking and request dumps.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"
#include "process.h"
#include "support.h"

namespace slots::testing {
namespace {

// The status starts at -1 and is replaced by the runner's result. Each dump command adds one entry
// to dumps, in script order, so the tests address them by index.
struct QaRun {
    int status = -1;
    std::vector<nlohmann::json> dumps;
    std::string errors;
};

// A new runner plays the whole script, with its output kept in memory. Every output line must be
// one complete JSON value: parse throws on anything else, and the test fails.
QaRun RunScript(const std::string& script) {
    std::ostringstream out, err;
    qa::Runner runner(out, err);
    std::istringstream in(script);
    QaRun run;
    run.status = runner.Run(in);
    run.errors = err.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) run.dumps.push_back(nlohmann::json::parse(line));
    return run;
}

TEST(OnlineQa, AScriptPlaysTheRankingAgainstARealServer) {
    const server_test::TempDir dir("slots-online-qa");
    // Declared after the directory and therefore destroyed before it, so the server goes while the
    // folder of its database still exists.
    server_test::ServerProcess server({"--db", dir.path() + "/s.db"});
    const std::string picture = dir.path() + "/me.jpg";
    std::ofstream(picture, std::ios::binary) << server_test::MakeJpeg(400, 300, 90);

    // The server and the device come before "start", because starting the scene already sends
    // requests that carry them. Each "wait-http" lets the replies in before a dump reads their
    // effect. The five dumps are, in order: ranking, http, ranking, settings, http.
    const QaRun run = RunScript("server http://127.0.0.1:" + std::to_string(server.port()) + "\n" +
                                "device qa-device-1\n"
                                "setting playerName Ann\n"
                                "start Game\n"
                                "wait-http\n"
                                "dump ranking\n"
                                "dump http\n"
                                "click butRank\n"
                                "advance 0.5\n"
                                // Replies arrive in any order and the last one wins: let the
                                // opening's reply in before the rename's.
                                "wait-http\n"
                                "click EditName\n"
                                "type textUpdate Bob the Builder\n"
                                "click SaveName\n"
                                "wait-http 10\n"
                                "dump ranking\n"
                                "pick " + picture + "\n"
                                "wait-http\n"
                                "dump settings\n"
                                "dump http\n");
    // Checked first, with the runner's errors as the message, since every index below relies on
    // the script having run to its end.
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.dumps.size(), 5u);

    const auto& first = run.dumps[0];
    // The database is new, so Ann is the only player and has rank 1.
    ASSERT_EQ(first["rows"].size(), 1u) << first.dump();
    EXPECT_EQ(first["rows"][0]["Name"], "Ann");
    EXPECT_EQ(first["rows"][0]["Rank"], "1");
    EXPECT_EQ(first["panel"]["shown"], true);
    EXPECT_EQ(first["open"], false);

    const auto& sent = run.dumps[1];
    // Start-up sends at least a "getrank", an "update" and a jackpot report. The "getrank" is
    // first because no avatar was stored: drawing one posts it while the ranking component is
    // created.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_EQ(sent[0]["fields"]["type"], "getrank");
    EXPECT_EQ(sent[0]["fields"]["device"], "qa-device-1");
    EXPECT_EQ(sent[0]["fields"]["name"], "Ann");

    const auto& renamed = run.dumps[2];
    EXPECT_EQ(renamed["panel"]["Name"], "Bob the Builder");
    EXPECT_EQ(renamed["panel"]["editorOpen"], false);
    EXPECT_EQ(renamed["open"], true);

    // The device identifier replaces the drawn number only after the server has answered the
    // upload with exactly "Done", so this one setting shows that the whole round trip worked.
    EXPECT_EQ(run.dumps[3]["playerAvatar"], "qa-device-1") << "the picked picture was uploaded";
    EXPECT_EQ(run.dumps[3]["playerName"], "Bob the Builder");
    bool uploaded = false;
    // Searched for by its files and not by position, as the number of requests before the upload
    // is not fixed.
    for (auto& r : run.dumps[4])
        if (r.contains("files")) {
            uploaded = true;
            EXPECT_EQ(r["files"][0]["fileName"], "qa-device-1.jpg");
        }
    EXPECT_TRUE(uploaded) << run.dumps[4].dump();
}

// In each script the last command is the faulty one. The run must end with a non-zero status and
// name the cause; only a part of the message is compared, so its wording around that part may
// change.
TEST(OnlineQa, OnlineCommandsReportTheirErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"start Game\ntype butSpin hello\n", "not an input field"},
        {"start Game\npick /no/such/file.jpg\n", "cannot pick"},
        {"server\n", "takes 1 argument"},
        {"start Game\nwait-http soon\n", "bad time"}};
    for (auto [script, message] : cases) {
        const QaRun run = RunScript(script);
        EXPECT_NE(run.status, 0) << script;
        EXPECT_NE(run.errors.find(message), std::string::npos) << script << ": " << run.errors;
    }
}

}  // namespace
}  // namespace slots::testing
