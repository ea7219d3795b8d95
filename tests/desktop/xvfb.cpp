/*
 * Starts one Xvfb child for the whole process and points DISPLAY at it. The child reports its
 * display number through a pipe, and a static object keeps that number and the process id, so
 * later calls reuse the server and its destructor stops it at normal exit.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace slots::desktop::test {

namespace {

struct Server {
    pid_t pid = -1;
    std::string display;
    ~Server() {
        // The guard matters: kill with -1 would signal every process it may reach, and with 0 the
        // whole process group.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};
Server server;

}  // namespace

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current directory.
        const std::string file = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

bool UseVirtualDisplay(std::string* why) {
    // Set only after a full success, so a failed start is tried again by the next call.
    if (!server.display.empty()) {
        setenv("DISPLAY", server.display.c_str(), 1);
        return true;
    }
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        *why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return false;
    }
    // Xvfb writes the display number it took to the -displayfd descriptor.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
    // These pointers lead into the strings of args, which must not change from here until exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come.
        if (getppid() != parent) _exit(1);
        fcntl(fds[1], F_SETFD, 0);  // the display descriptor stays open across exec
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, an Xvfb that exits early shows as end of file instead of
    // a 20 second wait.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *why = "cannot start Xvfb";
        return false;
    }
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The limit of 20000 ms applies to each byte, not to the whole number.
        if (poll(&p, 1, 20000) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        *why = "Xvfb did not start";
        return false;
    }
    server.pid = pid;
    server.display = ":" + number;
    setenv("DISPLAY", server.display.c_str(), 1);
    return true;
}

}  // namespace slots::desktop::test
