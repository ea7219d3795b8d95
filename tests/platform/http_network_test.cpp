// The network transport (libcurl) against the real slots-server on 127.0.0.1: forms,
// multipart uploads, downloads, failures, and verified TLS.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/picture.h"
#include "process.h"
#include "support.h"

using namespace platform;

namespace {

// Sends requests over real sockets and checks the status, body and error that come back. Each
// fixture test starts its own server process on a database in a fresh temporary directory, and
// SetUp switches the engine to the network. A request has to be driven to its end by polling,
// waiting and advancing the engine, so Finish comes before a result is read. The TLS test builds
// its own engine and servers, because their certificates must exist before the servers start.
class HttpNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { engine.http.UseNetwork(); }

    // Polls as a routine would, stepping game time by 0.1 s, a bounded number of times.
    bool Finish(HttpRequest& req) {
        // 3000 steps of 0.1 s allow 300 s of game time; after that the false return fails the
        // caller's ASSERT instead of hanging the run.
        for (int step = 0; step < 3000; ++step) {
            if (req.isDone()) return true;
            engine.http.WaitForActivity(20);
            engine.Advance(0.1);
        }
        return false;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

    // Declaration order matters: the server's arguments use the directory and the engine is built
    // on the store. Destruction runs backwards, so the engine goes before the store and the server
    // before the directory.
    server_test::TempDir dir{"slots-http-test"};
    std::unique_ptr<server_test::ServerProcess> server =
        std::make_unique<server_test::ServerProcess>(std::vector<std::string>{"--db", dir.path() + "/s.db"});
    MemorySettingsStore store;
    Engine engine{store};
};

TEST_F(HttpNetworkTest, FormsUploadsAndDownloadsReachTheServer) {
    auto jackpot = engine.http.PostForm(Base() + "/SLOTs/PHP/jackpot.php",
                                        {{"name", "g1"}, {"add", "45000"}, {"isJackpot", "False"}});
    EXPECT_EQ(engine.http.InFlight(), 1u);
    ASSERT_TRUE(Finish(*jackpot));
    EXPECT_EQ(jackpot->error(), "");
    EXPECT_EQ(jackpot->status(), 200);
    // 10,045,000 is 10,000,000 plus the 45,000 sent as add. The exact total can be expected only
    // because this test's database is new.
    EXPECT_EQ(jackpot->text(), "10045000");

    const std::string jpeg = EncodeJpeg(Picture(170, 128), 75);
    auto up = engine.http.PostMultipart(Base() + "/SLOTs/PHP/uploadPNG.php", {{"game", "g1"}, {"device", "dev1"}},
                                        {{"fileUpload", "dev1.jpg", "application/octet-stream", jpeg}});
    ASSERT_TRUE(Finish(*up));
    EXPECT_EQ(up->text(), "Done");

    // The path is made of the upload's game field, g1, and its file name, dev1.jpg, so this reads
    // back what was just stored.
    auto down = engine.http.Get(Base() + "/SLOTs/PHP/avatars/g1/dev1.jpg");
    ASSERT_TRUE(Finish(*down));
    const auto picture = down->texture();  // the server's own encoding of the upload
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 170);
    EXPECT_EQ(picture->height, 128);
    EXPECT_EQ(engine.http.InFlight(), 0u);
}

TEST_F(HttpNetworkTest, ErrorRepliesAndRefusedConnectionsReportAnError) {
    auto missing = engine.http.Get(Base() + "/SLOTs/PHP/avatars/g1/nobody.jpg");
    ASSERT_TRUE(Finish(*missing));
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(missing->error(), "HTTP 404");
    EXPECT_FALSE(missing->texture());

    auto bad = engine.http.PostForm(Base() + "/SLOTs/PHP/jackpot.php", {{"name", "g1"}, {"add", "-1"}, {"isJackpot", "False"}});
    ASSERT_TRUE(Finish(*bad));
    EXPECT_EQ(bad->status(), 400);
    EXPECT_EQ(bad->text(), "bad add");

    // The port is copied first because server is null after the reset, and the last request needs
    // the address where nothing listens any more.
    const int port = server->port();
    engine.http.UseNetwork();  // drops kept-alive connections, so the server stops at once
    server.reset();
    auto refused = engine.http.Get("http://127.0.0.1:" + std::to_string(port) + "/healthz");
    ASSERT_TRUE(Finish(*refused));
    // Only the presence of an error is checked here, since the wording for a refused connection
    // comes from below the HTTP layer.
    EXPECT_NE(refused->error(), "");
    EXPECT_EQ(refused->text(), "");
}

// A self-signed certificate for `altNames` ("DNS:x,IP:y") in `dir`; returns {cert, key}.
std::pair<std::string, std::string> MakeCertificate(const std::string& dir, const std::string& tag,
                                                    const std::string& altNames) {
    const std::string cert = dir + "/" + tag + "-cert.pem";
    const std::string key = dir + "/" + tag + "-key.pem";
    // With -x509 the certificate signs itself, so the same file can later serve as the trusted
    // root. With -nodes the key is written unencrypted and the server needs no passphrase to load
    // it.
    const auto made = server_test::RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                               "-subj", "/CN=" + tag, "-addext", "subjectAltName=" + altNames,
                                               "-keyout", key, "-out", cert});
    // EXPECT is used because an ASSERT cannot return from a function that has a result.
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return {cert, key};
}

TEST(HttpTls, CertificatesAreVerifiedByChainAndName) {
    const server_test::TempDir dir("slots-http-tls");
    MemorySettingsStore store;
    Engine engine(store);
    auto finish = [&](HttpRequest& req) {
        for (int step = 0; step < 3000 && !req.isDone(); ++step) {
            engine.http.WaitForActivity(20);
            engine.Advance(0.1);
        }
        return req.isDone();
    };

    const auto [cert, key] = MakeCertificate(dir.path(), "local", "DNS:localhost,IP:127.0.0.1");
    server_test::ServerProcess server({"--db", dir.path() + "/s.db", "--tls-cert", cert, "--tls-key", key});
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/healthz";
    engine.http.UseNetwork();
    auto untrusted = engine.http.Get(url);
    ASSERT_TRUE(finish(*untrusted));
    EXPECT_NE(untrusted->error(), "") << "a self-signed certificate is not trusted";
    EXPECT_EQ(untrusted->text(), "");

    // Only the trusted certificate changes between the two requests; server and URL stay the same,
    // so success here puts the earlier failure down to the chain.
    engine.http.UseNetwork(cert);
    auto trusted = engine.http.Get(url);
    ASSERT_TRUE(finish(*trusted));
    EXPECT_EQ(trusted->error(), "");
    EXPECT_EQ(trusted->text(), "ok");

    // A trusted certificate for another name does not do for this one.
    const auto [other, otherKey] = MakeCertificate(dir.path(), "other", "DNS:elsewhere.example");
    server_test::ServerProcess elsewhere({"--db", dir.path() + "/t.db", "--tls-cert", other, "--tls-key", otherKey});
    // Trusting this certificate rules the chain out as the cause. What remains is the name: it was
    // made for elsewhere.example and the request goes to 127.0.0.1.
    engine.http.UseNetwork(other);
    auto wrongName = engine.http.Get("https://127.0.0.1:" + std::to_string(elsewhere.port()) + "/healthz");
    ASSERT_TRUE(finish(*wrongName));
    EXPECT_NE(wrongName->error(), "");
    EXPECT_EQ(wrongName->text(), "");
}

}  // namespace
