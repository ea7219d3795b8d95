#pragma once
// Small helpers shared by the server tests: temporary directories, free ports, form bodies,
// JPEG pictures, and the database back-ends a test can run against.

#include <httplib.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace server_test {

// Creates a fresh directory under `base` (default: the system's temporary directory) and returns
// its path.
std::string MakeTempDir(const std::string& prefix, const std::string& base = "");

// A temporary directory removed with everything in it when this ends.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "slots-server-test") : path_(MakeTempDir(prefix)) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

using Fields = std::vector<std::pair<std::string, std::string>>;
// The URL-encoded form of `fields`, in their order.
std::string FormBody(const Fields& fields);
// POSTs `fields` as "application/x-www-form-urlencoded".
httplib::Result PostForm(httplib::Client& client, const std::string& path, const Fields& fields);

// A JPEG picture of the given size with a gradient in it (baseline, or progressive: 10 scans).
std::string MakeJpeg(int width, int height, int quality = 75, bool progressive = false);
// The hostile avatar of the scan-bomb attack: a uniform progressive picture of side x side
// pixels, then its last scan repeated until the file holds about `bytes` (thousands of scans
// that each cost a pass over the whole picture).
std::string MakeScanBomb(int side = 4096, std::size_t bytes = 1'000'000);
// A uniform progressive picture of side x side pixels whose 190 scans are a valid progression
// (one for the DC coefficients, then one for each AC coefficient of each component): it decodes
// without a fault, but has far more scans than the avatar bounds allow.
std::string MakeManyScansJpeg(int side = 2048);
// A JPEG picture of one colour.
std::string MakeSolidJpeg(int width, int height, unsigned char r, unsigned char g, unsigned char b, int quality = 75);
// The colour at the centre of a JPEG picture, or {-1, -1, -1} when it does not decode.
std::array<int, 3> JpegCentreColour(const std::string& jpeg);
// The size of a JPEG picture, or {0, 0} when it does not decode.
std::pair<int, int> JpegSize(const std::string& jpeg);

// The database a server under test uses.
enum class Backend { kSqlite, kPostgres };
std::string BackendName(Backend backend);
// Names the back-end in test output.
inline void PrintTo(Backend backend, std::ostream* os) { *os << BackendName(backend); }

// A database for one test: a SQLite file in a temporary directory, or a throwaway PostgreSQL
// cluster. Make() returns nothing (and gives the reason) when the back-end is unavailable here.
class TestDatabase {
 public:
  static std::unique_ptr<TestDatabase> Make(Backend backend, std::string* why_not);
  virtual ~TestDatabase() = default;
  // The server's --db argument.
  virtual std::string Url() const = 0;
};

}  // namespace server_test
