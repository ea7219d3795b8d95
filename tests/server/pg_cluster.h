#pragma once
// A throwaway PostgreSQL cluster for one test: created in a temporary directory, started on a
// free port of 127.0.0.1 with a private socket directory, stopped and deleted at the end.
// PostgreSQL refuses to run as root, so as root the cluster belongs to user "postgres".

#include <string>
#include <vector>

namespace server_test {

class PgCluster {
 public:
  // The directory of initdb and pg_ctl (newest installed version), or empty when absent.
  static std::string BinDir();

  // Creates and starts the cluster; throws std::runtime_error (with the server's log) on failure.
  PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;
  // Stops the cluster and removes its directory.
  ~PgCluster();

  // libpq URL of the cluster's "postgres" database (superuser "postgres", trust login).
  std::string Url() const;

 private:
  std::string Run(const std::vector<std::string>& args) const;

  std::string bin_;
  std::string dir_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace server_test
