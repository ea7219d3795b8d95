/*
 * Turns request paths into files under one root folder and into HTTP responses, and splits traffic
 * between those files and an API handler. WebSite picks by path prefix: API requests go straight
 * to the handler, the rest become offloaded jobs that call StaticFiles::Serve. Serve has Resolve
 * map the path to a canonical file, derives type and caching headers from the file's name, and
 * prefers a ".gz" neighbour when the client accepts gzip. Resolve compares against the canonical
 * root set by the constructor.
 */
#include "static_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace server {
namespace {

namespace fs = std::filesystem;

// One year (365 * 86400 seconds) without asking again. This holds only for names that change with
// their content, which is what IsHashedName looks for.
constexpr std::string_view kKeptForEver = "public, max-age=31536000, immutable";
// A cache may store the file but must revalidate it before each reuse, so a changed file under the
// same name is noticed.
constexpr std::string_view kAskAgain = "no-cache";
// A page runs only the site's own scripts and module, talks only to its own origin and is
// never framed by another site.
constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether `inner` is `outer` itself or lies below it (both canonical).
bool Inside(const fs::path& inner, const fs::path& outer) {
  // Compares whole path components, not characters: /srv/web2 is not inside /srv/web. If `inner`
  // is the shorter path, `o` stops before the end and the answer is false.
  const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// Nullopt means failure; an empty file gives an empty string, which Serve still sends as a found
// file.
std::optional<std::string> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::string ContentTypeOf(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".ogg", "audio/ogg"},
      {".opus", "audio/ogg"},
      {".gz", "application/gzip"},
  };
  const std::size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "v1.2/readme" has no extension
  // and gets the fallback type.
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    const std::string ext = Lower(name.substr(dot));
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

bool IsHashedName(std::string_view name) {
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  constexpr std::size_t kDigits = 16;
  // STEM '.' HASH '.' EXT, none of them empty.
  const std::size_t ext = name.rfind('.');
  // The hash, its dot and a stem of at least one character must fit before the last dot. In
  // "a.0123456789abcdef.js" that dot is at 18, the smallest index allowed, and `dot` becomes 1.
  if (ext == std::string_view::npos || ext + 1 == name.size() || ext < kDigits + 2) return false;
  const std::size_t dot = ext - kDigits - 1;
  if (name[dot] != '.') return false;
  const std::string_view hash = name.substr(dot + 1, kDigits);
  return std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An explicit gzip entry outranks "*" wherever it stands: "gzip;q=0, *" gives false, while
// "*;q=0.5" alone gives true. An empty header gives false.
bool AcceptsGzip(std::string_view header) {
  bool gzip = false, any = false, gzip_named = false;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string coding = Lower(Trim(item.substr(0, semi)));
    // A coding without a q parameter counts as fully accepted.
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view param = Trim(item.substr(semi + 1));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        param = Trim(param.substr(2));
        const auto [end, ec] = std::from_chars(param.data(), param.data() + param.size(), q);
        if (ec != std::errc{} || end != param.data() + param.size()) q = 0;  // malformed: not accepted
      }
    }
    if (coding == "gzip" || coding == "x-gzip") {
      gzip_named = true;
      gzip = gzip || q > 0;
    } else if (coding == "*") {
      any = q > 0;
    }
  }
  return gzip_named ? gzip : any;
}

StaticFiles::StaticFiles(const std::string& root) {
  std::error_code ec;
  // Links in the root are resolved once here, since Inside needs both of its paths canonical.
  root_ = fs::canonical(root, ec);
  if (ec || !fs::is_directory(root_, ec)) throw std::runtime_error("--web " + root + ": not a directory");
}

std::optional<fs::path> StaticFiles::Resolve(std::string_view path) const {
  // The segment check below splits at '/' only, so a backslash, a separator on Windows, is refused
  // up front. A NUL would cut the name short in system calls.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos ||
      path.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string relative(path.substr(1));
  // "/" becomes "index.html" and "/docs/" becomes "docs/index.html". "/docs" without the slash
  // stays a folder and is refused below as not a regular file.
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  // Every segment a plain name: no ".", "..", empty or hidden segment.
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    const std::string_view segment(relative.data() + start, slash - start);
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    start = slash + 1;
  }
  std::error_code ec;
  // Fails when the file does not exist, so a missing file also ends in nullopt.
  const fs::path file = fs::canonical(root_ / relative, ec);
  // Symbolic links are followed: what they lead to must lie inside the folder too.
  if (ec || !Inside(file, root_) || file == root_ || !fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

http::Response StaticFiles::Serve(const http::Request& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    http::Response res = http::Response::Text(405, "method not allowed");
    res.headers = {{"Allow", "GET, HEAD"}};
    return res;
  }
  const auto file = Resolve(request.path);
  if (!file) return http::Response::Text(404, "not found");
  const std::string name = file->filename().string();
  http::Response res;
  res.content_type = ContentTypeOf(name);
  res.headers.emplace_back("Cache-Control", IsHashedName(name) ? kKeptForEver : kAskAgain);
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (res.content_type.starts_with("text/html")) res.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  std::optional<fs::path> gzipped;
  // The neighbour passes the same Resolve checks as the file itself. Calling back() needs a
  // non-empty path, which the successful Resolve above guarantees.
  if (!name.ends_with(".gz")) gzipped = Resolve(request.path.back() == '/' ? request.path + "index.html.gz" : request.path + ".gz");
  // Sent even when the plain body goes out: a shared cache must not hand one client's variant to a
  // client with other encodings.
  if (gzipped) res.headers.emplace_back("Vary", "Accept-Encoding");
  const std::string* accept = request.Header("Accept-Encoding");
  std::optional<std::string> body;
  // The read comes last in the condition, so an unreadable neighbour falls through to the plain
  // file and Content-Encoding is set only with gzip bytes in hand. Content-Type remains that of
  // the plain file.
  if (gzipped && accept && AcceptsGzip(*accept) && (body = ReadWhole(*gzipped))) {
    res.headers.emplace_back("Content-Encoding", "gzip");
  } else {
    body = ReadWhole(*file);
  }
  if (!body) return http::Response::Text(404, "not found");
  res.body = std::move(*body);
  return res;
}

WebSite::WebSite(const StaticFiles& files, http::RequestHandler& api, std::vector<std::string> api_prefixes)
    : files_(files), api_(api), api_prefixes_(std::move(api_prefixes)) {}

bool WebSite::IsApi(const std::string& path) const {
  // Plain string prefixes, not path segments: "/api" would also match "/apis".
  return std::any_of(api_prefixes_.begin(), api_prefixes_.end(),
                     [&path](const std::string& prefix) { return path.starts_with(prefix); });
}

void WebSite::Handle(http::Request request, http::Reply reply, const http::Offload& offload) {
  if (IsApi(request.path)) return api_.Handle(std::move(request), std::move(reply), offload);
  // File reads run in the offloaded job, not in the caller. The job keeps `this`, so the WebSite
  // must outlive every job handed over; request and reply move into it.
  offload([this, request = std::move(request), reply = std::move(reply)] { reply(files_.Serve(request)); });
}

// Uses the same IsApi test as Handle, so the limit comes from the side that will answer the
// request.
std::size_t WebSite::BodyLimit(const http::Request& head) const {
  // A request for a file has no use for a body; a short one is read so that a wrong method
  // hears 405 rather than 413.
  constexpr std::size_t kFileRequestBody = 8192;
  return IsApi(head.path) ? api_.BodyLimit(head) : kFileRequestBody;
}

}  // namespace server
