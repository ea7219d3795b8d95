/*
 * Starts child processes for the tests, either a command run to its end with its output collected,
 * or a slots-server kept running behind an object. Both go through Spawn, which hands back a pid
 * and the read end of a pipe on the child's stdout. A ServerProcess is usable once its constructor
 * has read the port from the server's first line; after that pid_ holds the state, positive while
 * the child is still to be reaped and -1 once Wait has collected it.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace server_test {
namespace {

// Seconds a server may take to print its "listening" line (slow under the sanitizers).
constexpr int kStartTimeoutMs = 60'000;

// An exit with 3 gives 3 and death by SIGKILL gives -9, so a signal cannot be taken for an
// ordinary exit code.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Starts `argv` with stdout (and, when `merge_stderr`, stderr) into a new pipe whose read end is
// returned in `read_fd`.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            bool merge_stderr, int& read_fd, const std::string& stderr_path = "") {
  int fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2 below
  // lose the flag and survive.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (merge_stderr) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  // With neither a merge nor a path, the child inherits this process's stderr.
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string key = entry.substr(0, entry.find('='));
    // Inherited entries that env overrides are dropped, so each overridden key reaches the child
    // once, with the new value.
    if (!env.contains(key)) environment.push_back(entry);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers are taken only now that environment is complete, as a later push_back could move the
  // strings.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or reading the pipe would never reach end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  read_fd = fds[0];
  return pid;
}

}  // namespace

std::string ServerBinary() { return SLOTS_SERVER_BIN; }

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env) {
  int fd = -1;
  const pid_t pid = Spawn(argv, env, /*merge_stderr=*/true, fd);
  CommandResult result;
  char buffer[4096];
  for (;;) {
    // Output is drained before waitpid: a child that fills the pipe blocks until someone reads,
    // and waiting for it first would deadlock.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = DecodeStatus(status);
  return result;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env, const std::string& log_path) {
  // Port 0 lets the kernel pick a free port, which the server then reports in its first line.
  std::vector<std::string> argv{ServerBinary(), "--listen", "127.0.0.1:0"};
  // The reserve of free disk space would make every test's answers depend on how full the test
  // machine's disk is; a test of the reserve sets its own.
  if (std::find(args.begin(), args.end(), "--min-free-disk") == args.end()) {
    argv.insert(argv.end(), {"--min-free-disk", "0"});
  }
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, env, /*merge_stderr=*/false, stdout_fd_, log_path);

  // The first line is "listening 127.0.0.1:PORT".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // One deadline covers the whole line, so each poll gets only the time left. A server that exits
  // early closes the pipe, and read returning 0 ends the wait at once.
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{stdout_fd_, POLLIN, 0};
    char c = 0;
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
        read(stdout_fd_, &c, 1) != 1) {
      // The destructor does not run when the constructor throws, so the child is reaped and the
      // pipe closed here.
      Kill();
      close(stdout_fd_);
      throw std::runtime_error("slots-server did not start (said \"" + line + "\")");
    }
    line += c;
  }
  const std::string prefix = "listening 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    Kill();
    close(stdout_fd_);
    throw std::runtime_error("unexpected first line from slots-server: " + line);
  }
  port_ = std::stoi(line.substr(prefix.size()));
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Terminate();
  close(stdout_fd_);
}

std::unique_ptr<httplib::Client> ServerProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client->set_connection_timeout(10);
  client->set_read_timeout(30);
  client->set_write_timeout(30);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);  // else Nagle holds back bodies sent after their headers
  return client;
}

void ServerProcess::Kill() {
  // After Wait pid_ is -1, and kill(-1, ...) would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

int ServerProcess::Terminate() {
  // A repeated call returns the code stored by the first.
  if (pid_ <= 0) return exit_code_;
  kill(pid_, SIGTERM);
  return Wait();
}

int ServerProcess::Wait() {
  // A server that does not end on SIGTERM in time is killed, which the exit code then shows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leaves room to check the deadline
    // between polls 5 ms apart.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  exit_code_ = DecodeStatus(status);
  return exit_code_;
}

}  // namespace server_test
