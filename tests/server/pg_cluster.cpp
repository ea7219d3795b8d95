/*
 * Runs a private PostgreSQL server for the lifetime of one object by calling initdb and pg_ctl as
 * child processes. The constructor finds the binaries, makes and initialises the directory, then
 * tries ports until a start succeeds; the destructor stops the server and deletes the directory.
 * Each of these commands goes through Run, which turns a non-zero exit into an exception, and both
 * the start loop and the destructor rely on that.
 */
#include "pg_cluster.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process.h"
#include "support.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartAttempts = 3;  // a free port can be taken by someone else before we bind it

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace

std::string PgCluster::BinDir() {
  std::vector<fs::path> found;
  std::error_code ec;
  // With ec passed, a missing /usr/lib/postgresql gives an empty iteration instead of an
  // exception, and the result is an empty string.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl")) found.push_back(bin);
  }
  if (found.empty()) return {};
  // Versions are numbers (13, 15, 16…); pick the newest.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    // Compared as numbers, since as text "9" would sort after "16".
    return std::stoi(a.parent_path().filename().string()) <
           std::stoi(b.parent_path().filename().string());
  });
  return found.back().string();
}

PgCluster::PgCluster() : bin_(BinDir()) {
  if (bin_.empty()) throw std::runtime_error("PostgreSQL binaries are not installed");
  // Under /tmp whatever TMPDIR says: user "postgres" must be able to reach it, and the server's
  // socket path must stay short.
  dir_ = MakeTempDir("slots-pg", "/tmp");
  if (RunningAsRoot()) {
    const passwd* pg = getpwnam("postgres");
    if (!pg) throw std::runtime_error("running as root, but there is no user \"postgres\"");
    if (chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
      throw std::runtime_error("cannot hand " + dir_ + " to user postgres");
    }
  }
  Run({bin_ + "/initdb", "-D", dir_ + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8",
       "--locale=C", "--no-sync"});
  for (int attempt = 0; attempt < kStartAttempts && !started_; ++attempt) {
    port_ = FreeLoopbackPort();
    try {
      // -l sends the server's output to the log; if the server kept the pipe that RunCommand
      // reads, that read would not reach end of file while it runs. -w waits for startup to
      // finish, so a taken port shows up here as a failed command.
      Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-t", "60", "-o",
           "-p " + std::to_string(port_) + " -k " + dir_ +
               " -c listen_addresses=127.0.0.1 -c max_connections=300",
           "start"});
      started_ = true;
    } catch (const std::runtime_error&) {
      // A constructor that throws gets no destructor call, so the directory goes here, once the
      // log in it has been read.
      if (attempt + 1 == kStartAttempts) {
        std::ifstream log(dir_ + "/log");
        std::stringstream text;
        text << log.rdbuf();
        fs::remove_all(dir_);
        throw std::runtime_error("PostgreSQL did not start:\n" + text.str());
      }
    }
  }
}

PgCluster::~PgCluster() {
  if (started_) {
    try {
      // Immediate mode skips the shutdown checkpoint, which data about to be deleted does not
      // need.
      Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    } catch (const std::runtime_error&) {
      // Already gone; the directory goes anyway.
    }
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string PgCluster::Url() const {
  return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/postgres";
}

std::string PgCluster::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> argv;
  if (RunningAsRoot()) argv = {"runuser", "-u", "postgres", "--"};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result = RunCommand(argv);
  if (result.exit_code != 0) {
    throw std::runtime_error(args.front() + " failed (" + std::to_string(result.exit_code) +
                             "):\n" + result.output);
  }
  return result.output;
}

}  // namespace server_test
