// slots-server --web DIR: the web build's site beside the API on one origin, with the right
// content types, gzip copies, caching headers, and no way out of its folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "raw_connection.h"
#include "static_files.h"
#include "support.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so it is flushed and closed at the end of its statement and the file is complete when
// the call returns. Binary mode keeps every byte as given.
void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A small site in a temporary folder, and a secret beside it that must never be served.
struct Site {
  // Must stay declared before `root`, whose initializer reads its path.
  TempDir dir{"slots-web-site"};
  fs::path root = fs::path(dir.path()) / "site";
  Site() {
    // These are 34 bytes, the Content-Length that the HEAD check expects, so a change here needs a
    // change there.
    Write(root / "index.html", "<!DOCTYPE html><title>page</title>");
    // The .gz copies hold plain words instead of gzip data, so a reply's body shows which of the
    // two files was sent.
    Write(root / "index.html.gz", "gzip of the page");
    Write(root / "slots.0123456789abcdef.js", "console.log('module');");
    Write(root / "slots.0123456789abcdef.js.gz", "gzip of the module");
    // The explicit length is needed because the bytes start with a NUL: built from the literal
    // alone, the string would be empty.
    Write(root / "slots.fedcba9876543210.wasm", std::string("\0asm", 4));
    Write(root / "assets/pictures/Lobby.00112233445566aa.webp", "RIFF....WEBP");
    Write(root / ".hidden", "hidden");
    Write(fs::path(dir.path()) / "secret.txt", "the secret");
    // One link leads out of the site and the next one stays inside it, so the tests can tell a
    // check of the link's target from a ban on links.
    fs::create_symlink(fs::path(dir.path()) / "secret.txt", root / "leak.txt");
    fs::create_symlink(root / "index.html", root / "alias.html");
  }
};

// Works on tables of names and headers alone, without a server. "page.CSS" shows that the
// extension's case does not matter, and "dir.js/file" that a dot in a folder's name does not count
// as an extension.
TEST(StaticFiles, ContentTypesHashedNamesAndAcceptedEncodings) {
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
           {"index.html", "text/html; charset=utf-8"},
           {"page.0123456789abcdef.js", "text/javascript; charset=utf-8"},
           {"page.CSS", "text/css; charset=utf-8"},
           {"manifest.json", "application/json"},
           {"slots.wasm", "application/wasm"},
           {"a/b/Cherry.webp", "image/webp"},
           {"Spin.ogg", "audio/ogg"},
           {"no-extension", "application/octet-stream"},
           {"dir.js/file", "application/octet-stream"}}) {
    EXPECT_EQ(server::ContentTypeOf(name), type) << name;
  }
  // A hashed name has a stem, then sixteen lowercase hex digits, then an extension, with dots
  // between them. Each false row breaks one part of that.
  for (const auto& [name, hashed] : std::vector<std::pair<std::string, bool>>{
           {"slots.0123456789abcdef.js", true},
           {"assets/x/Cherry.00112233445566aa.webp", true},
           {"index.html", false},
           {"slots.0123456789ABCDEF.js", false},  // the build writes lowercase digits only
           {"slots.0123456789abcde.js", false},   // fifteen digits
           {".0123456789abcdef.js", false},       // no stem
           {"slots.0123456789abcdef.", false},    // no extension
           {"0123456789abcdef.js", false}}) {
    EXPECT_EQ(server::IsHashedName(name), hashed) << name;
  }
  // A named gzip entry decides before the wildcard does, its name matches in any case, and a q
  // value that is not a number counts as a refusal.
  for (const auto& [header, gzip] : std::vector<std::pair<std::string, bool>>{
           {"gzip", true},
           {"gzip, deflate, br", true},
           {"br;q=1.0, GZIP;q=0.5", true},
           {"gzip;q=0", false},
           {"gzip;q=0.0, *", false},  // named and refused: a wildcard does not bring it back
           {"*", true},
           {"*;q=0", false},
           {"identity", false},
           {"gzip;q=nonsense", false},
           {"", false}}) {
    EXPECT_EQ(server::AcceptsGzip(header), gzip) << header;
  }
}

TEST(StaticFiles, ResolvesOnlyPlainNamesInsideItsFolder) {
  Site site;
  const server::StaticFiles files(site.root.string());
  // Resolve answers with links followed, as alias.html giving index.html shows, so the expected
  // paths need a root in canonical form too. Otherwise a temporary folder reached through a link
  // would fail every row.
  const fs::path root = fs::canonical(site.root);
  // An empty second value means that the path must not resolve. The row with a NUL passes its
  // length, 11 + 1 + 3 = 15, or the string would end at "/index.html" and name a real file.
  for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{
           {"/", "index.html"},
           {"/index.html", "index.html"},
           {"/assets/pictures/Lobby.00112233445566aa.webp", "assets/pictures/Lobby.00112233445566aa.webp"},
           {"/alias.html", "index.html"},  // a link that stays inside
           {"/../secret.txt", ""},
           {"/assets/../../secret.txt", ""},
           {"/assets/./pictures/Lobby.00112233445566aa.webp", ""},
           {"/leak.txt", ""},  // a link out of the folder
           {"/.hidden", ""},
           {"//index.html", ""},
           {"/assets", ""},  // a folder, not a file
           {"/assets/", ""},  // without an index
           {"/missing.js", ""},
           {"index.html", ""},
           {std::string("/index.html\0.js", 15), ""},
           {"/..\\secret.txt", ""}}) {
    const auto resolved = files.Resolve(path);
    if (file.empty()) {
      EXPECT_FALSE(resolved) << path << " gave " << resolved->string();
    } else {
      // Comparing the optional itself lets an unresolved path fail the check without being
      // dereferenced.
      EXPECT_EQ(resolved, root / file) << path;
    }
  }
  EXPECT_THROW(server::StaticFiles((site.root / "index.html").string()), std::runtime_error);
}

// Runs a real server on a fresh site and database for each test. Member order matters: the folders
// exist before the server is started with their paths, and the server is stopped before they are
// destroyed.
class WebServer : public ::testing::Test {
 protected:
  Site site;
  TempDir data{"slots-web-data"};
  ServerProcess server{{"--db", data.path() + "/server.db", "--web", site.root.string()}};

  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    auto client = server.Client();
    // The .gz files are not real gzip data, so the client has to hand over the body as it was
    // sent.
    client->set_decompress(false);
    return client->Get(path, headers);
  }
};

TEST_F(WebServer, ServesThePageAndItsFilesWithTypesCachingAndGzip) {
  auto page = Get("/", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!DOCTYPE html><title>page</title>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
  // Sent with the plain reply too: the page has a gzip copy, so a cache must keep the two forms
  // apart.
  EXPECT_EQ(page->get_header_value("Vary"), "Accept-Encoding");
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(page->has_header("Content-Encoding"));

  auto zipped = Get("/slots.0123456789abcdef.js", {{"Accept-Encoding", "gzip, deflate"}});
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->body, "gzip of the module");
  EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(zipped->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  // A year in seconds (365 * 86400). The hash in the name allows it, while the page, whose name
  // has none, gets no-cache above.
  EXPECT_EQ(zipped->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  auto refused = Get("/slots.0123456789abcdef.js", {{"Accept-Encoding", "gzip;q=0"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->body, "console.log('module');");
  EXPECT_FALSE(refused->has_header("Content-Encoding"));

  // A file without a gzip copy neither varies nor is compressed.
  auto wasm = Get("/slots.fedcba9876543210.wasm", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->body, std::string("\0asm", 4));
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  EXPECT_FALSE(wasm->has_header("Content-Encoding"));
  EXPECT_FALSE(wasm->has_header("Vary"));
  auto picture = Get("/assets/pictures/Lobby.00112233445566aa.webp");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/webp");

  // HEAD: the same headers, no body; other methods are refused.
  auto client = server.Client();
  auto head = client->Head("/index.html", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "34");
  EXPECT_TRUE(head->body.empty());
  auto post = client->Post("/index.html", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
  auto missing = Get("/nothing-here.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(WebServer, TheApiKeepsItsPathsOnTheSameOrigin) {
  auto client = server.Client();
  auto jackpot = PostForm(*client, "/SLOTs/PHP/jackpot.php", {{"name", "Game"}, {"add", "5"}, {"isJackpot", "False"}});
  ASSERT_TRUE(jackpot);
  EXPECT_EQ(jackpot->status, 200);
  // The database is new, so the jackpot starts at 10000000 and the 5 added here gives this value.
  EXPECT_EQ(jackpot->body, "10000005");
  auto health = client->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok");
  // The API's own answers under its prefix, never a file of the site.
  auto avatar = client->Get("/SLOTs/PHP/avatars/Game/nobody.jpg");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->status, 404);
  // The body tells the API's 404 from one the site would give.
  EXPECT_EQ(avatar->body, "no such avatar");
}

TEST_F(WebServer, NoRequestReachesOutsideItsFolder) {
  for (const std::string target : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/%2E%2E/%2e%2e/secret.txt",
                                   "/..%2fsecret.txt", "/leak.txt", "/.hidden", "/%2ehidden", "/assets/..%5c..%5csecret.txt",
                                   "/index.html%00.js"}) {
    // A raw connection sends the target exactly as written, where an HTTP client might normalize
    // or encode it again.
    RawConnection raw(server.port());
    // "Connection: close" has the server hang up after its reply, which is what ends ReadAll
    // before its receive limit.
    ASSERT_TRUE(raw.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string reply = raw.ReadAll();
    // The status code follows the nine characters of "HTTP/1.1 ". A reply too short to hold one
    // gives 0, which fails the check below.
    const int status = reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
    EXPECT_TRUE(status == 400 || status == 404) << target << ": " << reply.substr(0, 40);
    EXPECT_EQ(reply.find("the secret"), std::string::npos) << target;
  }
}

TEST(WebOption, AFolderThatIsNotThereStopsTheServer) {
  TempDir data("slots-web-data");
  // RunCommand returns only when the command has ended, so this also needs the server to exit by
  // itself instead of starting to listen.
  const CommandResult run = RunCommand({ServerBinary(), "--listen", "127.0.0.1:0", "--db", data.path() + "/server.db",
                                        "--web", data.path() + "/no-such-site"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.output.find("no-such-site: not a directory"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace server_test
