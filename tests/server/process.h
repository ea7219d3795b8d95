#pragma once
// Child processes for the server tests: the real slots-server on 127.0.0.1 with a port it picked,
// and one-shot commands whose output and exit status are collected.

#include <httplib.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace server_test {

// What a finished command printed (stdout and stderr together) and how it ended.
struct CommandResult {
  int exit_code = -1;  // the exit status, or -signal when killed by a signal
  std::string output;
};

// Runs `argv` to completion with extra environment `env`; throws if it cannot start.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {});

// A running slots-server. It is started with `--listen 127.0.0.1:0` plus `args`, and is ready
// (its port known) when the constructor returns. Its stderr goes to `log_path` when one is given.
// The destructor stops it with SIGTERM.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {}, const std::string& log_path = "");
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // A client of this server with short timeouts, keeping its connection alive.
  std::unique_ptr<httplib::Client> Client() const;
  // Kills it at once (SIGKILL) and reaps it. Does nothing if it has already ended.
  void Kill();
  // Sends SIGTERM, waits for the exit and returns the exit code (-signal if killed).
  int Terminate();

 private:
  int Wait();

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  int exit_code_ = 0;
};

// The path of the slots-server binary under test.
std::string ServerBinary();

}  // namespace server_test
