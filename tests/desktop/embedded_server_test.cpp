// The game server the desktop game starts beside itself.
#include "app/desktop/embedded_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "xvfb.h"

namespace slots::desktop {
namespace {

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// The status line of GET path on 127.0.0.1:port; "" when nothing answers.
std::string Get(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
            char buf[512];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) reply.assign(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    // With no reply there is no '\r' to find, and substr up to npos then returns the empty string
    // unchanged.
    return reply.substr(0, reply.find('\r'));
}

// The body of a jackpot request (POST) on 127.0.0.1:port, after its status code: "200 10000005".
std::string Jackpot(int port, const std::string& add, bool win) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string body = "name=Game&add=" + add + "&isJackpot=" + (win ? "True" : "False");
        const std::string req = "POST /SLOTs/PHP/jackpot.php HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
        if (write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
            char buf[512];
            // Reads on until the server closes the connection or an error occurs, because the body
            // is wanted as well and may arrive in several pieces.
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const auto end = reply.find("\r\n\r\n");
    // Twelve characters are the length of "HTTP/1.1 200", the least that holds a whole status code
    // at offset 9. Without the blank line that ends the headers there is no body to return, so the
    // result is empty. Adding 4 to its position steps over the "\r\n\r\n" itself.
    if (reply.size() < 12 || end == std::string::npos) return "";
    return reply.substr(9, 3) + " " + reply.substr(end + 4);
}

// The process id in the name keeps test processes running at the same time out of each other's
// databases. A directory that already exists is accepted as it is, so each test removes its own at
// the end.
std::filesystem::path TempDir(const char* name) {
    auto d = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
}

TEST(EmbeddedServer, ListensOnLoopbackUntilStopped) {
    const auto dir = TempDir("slots-embedded");
    EmbeddedServer server;
    std::string why;
    ASSERT_TRUE(server.Start(EmbeddedServer::DefaultProgram(), (dir / "server.db").string(), 10000, &why)) << why;
    ASSERT_TRUE(server.url().starts_with("http://127.0.0.1:")) << server.url();
    const int port = PortOf(server.url());
    EXPECT_EQ(Get(port, "/healthz"), "HTTP/1.1 200 OK");
    EXPECT_TRUE(std::filesystem::exists(dir / "server.db"));
    server.Stop();
    EXPECT_FALSE(server.running());
    // The port was read before Stop, so this asks the same address again: an empty answer shows
    // that nothing serves there any more.
    EXPECT_EQ(Get(port, "/healthz"), "");
    std::filesystem::remove_all(dir);
}

TEST(EmbeddedServer, PaysEveryJackpotItsOnePlayerWins) {
    // A shared server pays one address a pool once an hour; the player's own server pays each win.
    const auto dir = TempDir("slots-embedded-jackpot");
    EmbeddedServer server;
    std::string why;
    ASSERT_TRUE(server.Start(EmbeddedServer::DefaultProgram(), (dir / "server.db").string(), 10000, &why)) << why;
    const int port = PortOf(server.url());
    // The replies trace the pool: 10000000 plus 5 gives 10000005, and the win pays that amount.
    // The next 7 gives 10000007 rather than 10000012, so the first win put the pool back to its
    // start. The second win, straight after, must be paid in full too.
    EXPECT_EQ(Jackpot(port, "5", false), "200 10000005");
    EXPECT_EQ(Jackpot(port, "0", true), "200 10000005");
    EXPECT_EQ(Jackpot(port, "7", false), "200 10000007");
    EXPECT_EQ(Jackpot(port, "0", true), "200 10000007");
    server.Stop();
    std::filesystem::remove_all(dir);
}

TEST(EmbeddedServer, AProgramThatCannotRunIsReported) {
    EmbeddedServer server;
    std::string why;
    EXPECT_FALSE(server.Start("/nonexistent/slots-server", "/tmp/unused.db", 5000, &why));
    EXPECT_NE(why.find("cannot run"), std::string::npos) << why;
    EXPECT_FALSE(server.running());
}

// The server process the game started: its child other than none; 0 when it has none.
pid_t ChildOf(pid_t parent) {
    // Linux lists a thread's child processes here, separated by spaces; the task whose id equals
    // the process id is the main thread. Only the first child is read, and the value stays 0 if
    // the file cannot be opened.
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

TEST(EmbeddedServer, EndsWhenTheGameIsKilled) {
    std::string why;
    if (test::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(test::UseVirtualDisplay(&why)) << why;
    const auto dir = TempDir("slots-killed");
    const pid_t game = fork();
    if (game == 0) {
        setenv("SLOTS_DATA_DIR", dir.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(SLOTS_DESKTOP_BIN, SLOTS_DESKTOP_BIN, "--scene", "Game", static_cast<char*>(nullptr));
        // Reached only when execl fails. Leaving by _exit keeps the forked copy from going on with
        // the tests or running the parent's exit handlers.
        _exit(127);
    }
    pid_t server = 0;
    // The game needs time to come up and start its server, so its children are polled every 20 ms,
    // for about 10 seconds at most.
    for (int i = 0; i < 500 && !server; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server = ChildOf(game);
    }
    ASSERT_GT(server, 0) << "the game started no server";
    // SIGKILL cannot be caught, so the game gets no chance to run a destructor or call Stop: the
    // server has to end without being told by it.
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Signal 0 delivers nothing and only asks whether the process exists. The call fails once
        // the server has ended and been reaped by the process that inherited it, which is given
        // about 3 seconds.
        gone = kill(server, 0) != 0;
    }
    EXPECT_TRUE(gone) << "the server outlived the game";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace slots::desktop
