/*
 * Makes what the server tests feed to a server and reads back what it serves: databases, scratch
 * directories, ports, form bodies and JPEG pictures. Most pictures come from TurboJPEG in one
 * call, and those makers throw when the encoder gives nothing; the one with a hand-written scan
 * list drives libjpeg directly. The two readers report an unreadable picture through a sentinel
 * value, so a test can compare the result without catching anything. Scratch directories belong to
 * the object that made them and go when it does.
 */
#include "support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <turbojpeg.h>
// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "pg_cluster.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

class SqliteDatabase final : public TestDatabase {
 public:
  // Only names the file and creates nothing. The file lies inside dir_, so the database lasts as
  // long as this object.
  std::string Url() const override { return dir_.path() + "/server.db"; }

 private:
  TempDir dir_{"slots-sqlite"};
};

class PostgresDatabase final : public TestDatabase {
 public:
  std::string Url() const override { return cluster_.Url(); }

 private:
  PgCluster cluster_;
};

}  // namespace

std::string MakeTempDir(const std::string& prefix, const std::string& base) {
  const fs::path parent = base.empty() ? fs::temp_directory_path() : fs::path(base);
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and afterwards pattern
  // holds the real path.
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a failed removal instead of throwing; an exception
  // leaving a destructor would end the whole test program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 here, which asks the kernel to choose a free one at bind; getsockname then
  // writes the chosen port back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free port");
  }
  // The socket has to be closed before the number is handed out, or the server under test could
  // not bind the port.
  close(fd);
  return ntohs(addr.sin_port);
}

std::string FormBody(const Fields& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string body;
  const auto encode = [&body](const std::string& text) {
    // The bytes are taken as unsigned because c >> 4 indexes kHex: as a signed char, 0xC3 would be
    // negative. The two bytes C3 A9 become %C3%A9, and a space becomes %20, not a plus sign.
    for (unsigned char c : text) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_' || c == '.' || c == '~') {
        body += static_cast<char>(c);
      } else {
        body += '%';
        body += kHex[c >> 4];
        body += kHex[c & 15];
      }
    }
  };
  for (const auto& [name, value] : fields) {
    // The body is empty only before the first field, since each field adds at least its '=', even
    // with an empty name and value.
    if (!body.empty()) body += '&';
    encode(name);
    body += '=';
    encode(value);
  }
  return body;
}

httplib::Result PostForm(httplib::Client& client, const std::string& path, const Fields& fields) {
  return client.Post(path, FormBody(fields), "application/x-www-form-urlencoded");
}

std::string MakeJpeg(int width, int height, int quality, bool progressive) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width * height * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
      // Red runs from 0 at the left to just under 255: at width 170 the last column gives 169 *
      // 255 / 170 = 253. Blue wraps at 256, which puts diagonal edges into the picture.
      p[0] = static_cast<unsigned char>(x * 255 / width);
      p[1] = static_cast<unsigned char>(y * 255 / height);
      p[2] = static_cast<unsigned char>((x + y) % 256);
    }
  }
  tjhandle tj = tjInitCompress();
  // A null buffer makes TurboJPEG allocate the output itself, so it must be released with tjFree,
  // after the bytes are copied into the string. The 0 after the width below means rows without
  // padding.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420,
                             quality, progressive ? TJFLAG_PROGRESSIVE : 0);
  std::string jpeg = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  if (jpeg.empty()) throw std::runtime_error("JPEG encoding failed");
  return jpeg;
}

std::string MakeScanBomb(int side, std::size_t bytes) {
  // A uniform picture leaves the later scans with almost nothing to encode, so each is tiny and
  // very many copies fit into `bytes`.
  std::vector<unsigned char> grey(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 3, 128);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, grey.data(), side, 0, side, TJPF_RGB, &out, &size, TJSAMP_420, 75,
                             TJFLAG_PROGRESSIVE);
  std::string picture = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  // FF DA starts a scan. Compressed data never holds that pair, because an FF there is followed by
  // 00 or a restart marker. A failed encode leaves the string empty and ends in the throw below.
  const std::size_t last_scan = picture.rfind("\xFF\xDA");
  if (last_scan == std::string::npos) throw std::runtime_error("JPEG encoding failed");
  const std::string scan = picture.substr(last_scan, picture.size() - 2 - last_scan);  // up to the end marker
  // Both pieces leave out the two-byte end marker, which is added once at the end. For example,
  // with a 1000-byte picture whose last scan starts at 900, bomb starts at 998 bytes and scan has
  // 98; a limit of 1100 allows one copy, giving 1098 bytes in all.
  std::string bomb = picture.substr(0, picture.size() - 2);
  while (bomb.size() + scan.size() + 2 <= bytes) bomb += scan;
  return bomb + "\xFF\xD9";
}

std::string MakeSolidJpeg(int width, int height, unsigned char r, unsigned char g, unsigned char b, int quality) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
  std::string jpeg = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  if (jpeg.empty()) throw std::runtime_error("JPEG encoding failed");
  return jpeg;
}

std::array<int, 3> JpegCentreColour(const std::string& jpeg) {
  const auto [width, height] = JpegSize(jpeg);
  // JpegSize gives width 0 when the header cannot be read; stopping here avoids indexing into an
  // empty buffer below.
  if (width == 0) return {-1, -1, -1};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  tjhandle tj = tjInitDecompress();
  auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
  const int rc = tjDecompress2(tj, data, static_cast<unsigned long>(jpeg.size()), rgb.data(), width, 0, height,
                               TJPF_RGB, 0);
  tjDestroy(tj);
  if (rc != 0) return {-1, -1, -1};
  // Row height / 2, column width / 2, three bytes a pixel: for 170 x 128 the offset is (64 * 170 +
  // 85) * 3 = 32895.
  const unsigned char* p = &rgb[(static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(width / 2)) * 3];
  return {p[0], p[1], p[2]};
}

std::string MakeManyScansJpeg(int side) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // The standard handler ends the process on a fatal error, which is why no call below has a
  // result to check.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(side);
  c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // The first scan carries the DC coefficients of all three components together. AC scans of a
  // progressive file may hold just one component each, hence 3 * 63 more, 190 in all.
  std::vector<jpeg_scan_info> scans{{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
  for (int component = 0; component < 3; ++component) {
    for (int k = 1; k <= 63; ++k) scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
  }
  // Set after jpeg_set_defaults, which clears the scan list. libjpeg keeps the pointer, so scans
  // must stay alive and unchanged until compression is finished.
  c.scan_info = scans.data();
  c.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(side) * 3, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&c, &line, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size are final only after jpeg_finish_compress. Destroying the compressor does not
  // release this buffer, which jpeg_mem_dest got from malloc, so the caller frees it.
  std::string jpeg(reinterpret_cast<char*>(out), size);
  std::free(out);
  return jpeg;
}

// Reads the header alone, so a size does not prove that the pixels decode; JpegCentreColour
// decodes them too.
std::pair<int, int> JpegSize(const std::string& jpeg) {
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
  const int rc = tjDecompressHeader3(tj, data, static_cast<unsigned long>(jpeg.size()), &width,
                                     &height, &subsampling, &colorspace);
  tjDestroy(tj);
  return rc == 0 ? std::pair{width, height} : std::pair{0, 0};
}

std::string BackendName(Backend backend) {
  return backend == Backend::kSqlite ? "Sqlite" : "Postgres";
}

std::unique_ptr<TestDatabase> TestDatabase::Make(Backend backend, std::string* why_not) {
  if (backend == Backend::kSqlite) return std::make_unique<SqliteDatabase>();
  // Asked before a cluster is built, so a machine without PostgreSQL yields null and a reason.
  // *why_not is written in this case alone.
  if (PgCluster::BinDir().empty()) {
    *why_not = "PostgreSQL binaries (initdb, pg_ctl) are not installed";
    return nullptr;
  }
  return std::make_unique<PostgresDatabase>();
}

}  // namespace server_test
