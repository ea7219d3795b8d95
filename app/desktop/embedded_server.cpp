#include "app/desktop/embedded_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#ifndef SLOTS_SERVER_BIN
#define SLOTS_SERVER_BIN "slots-server"
#endif

namespace slots::desktop {

std::string EmbeddedServer::DefaultProgram() {
    if (const char* own = std::getenv("SLOTS_SERVER_BIN"); own && *own) return own;
    return SLOTS_SERVER_BIN;
}

bool EmbeddedServer::Start(const std::string& program, const std::string& dbFile, int timeoutMs, std::string* error) {
    Stop();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe";
        return false;
    }
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    // One player's own server: a second jackpot won within the hour is paid too, and no disk
    // space is held back for the pools (the wait between claims of one address and the reserve
    // of free space guard pools that many players share).
    std::vector<std::string> args = {program,  "--listen",         "127.0.0.1:0", "--db", dbFile,
                                     "--claim-interval", "0", "--min-free-disk", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        *error = "cannot start a process";
        return false;
    }
    if (pid == 0) {
        // The server goes when the game goes, even if the game is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    pid_ = pid;

    // Its first line says where it listens: "listening 127.0.0.1:PORT".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const std::string prefix = "listening ";
    const auto nl = line.find('\n');
    if (nl == std::string::npos || !line.starts_with(prefix)) {
        // A server that closed its output has ended, or is about to.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 50 && !ended; ++i) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended) pid_ = -1;
        Stop();
        *error = ended && WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "cannot run " + program
                                                                          : program + " did not start listening";
        return false;
    }
    url_ = "http://" + line.substr(prefix.size(), nl - prefix.size());
    return true;
}

void EmbeddedServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            url_.clear();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    url_.clear();
}

}  // namespace slots::desktop
