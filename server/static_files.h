#pragma once
// The web build's site served by the game's server (slots-server --web DIR), on the same origin
// as the game's API, so the page talks to the server it came from.
//
// What a browser gets:
//  - files of DIR only: a path is resolved to its canonical form (symbolic links followed) and
//    served only when that lies inside DIR's own canonical form; "." and ".." segments,
//    hidden names (a leading '.') and anything that is not a regular file get 404, so no
//    request can steer the server outside its folder;
//  - "/" and a path ending in '/' are that folder's index.html;
//  - the content type by the name's extension (text as UTF-8), and "nosniff"; a page also gets
//    a content security policy: its own origin's scripts, module and requests only, no frames;
//  - NAME.gz beside a file, sent with "Content-Encoding: gzip" when the request accepts gzip
//    (every file that has one varies by Accept-Encoding);
//  - names that carry a content hash (NAME.<16 hex digits>.EXT, as the web build names every
//    file but the page) may be kept for ever ("immutable"); anything else, the page among
//    them, is asked for again every time ("no-cache");
//  - GET and HEAD only: any other method gets 405.
// Files are read when asked for (on a worker thread: reading may block), so a site rebuilt in
// place is served at once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace server {

class StaticFiles {
 public:
  // Serves the folder `root`; throws std::runtime_error when it is not a readable directory.
  explicit StaticFiles(const std::string& root);

  // The answer to a request for `request.path` (see the top of this file).
  http::Response Serve(const http::Request& request) const;

  // The file of DIR that a request path names, canonical; nothing when there is none (or it
  // would lie outside DIR).
  std::optional<std::filesystem::path> Resolve(std::string_view path) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;  // canonical
};

// The content type of a file name by its extension ("application/octet-stream" when unknown).
std::string ContentTypeOf(std::string_view name);
// Whether a file name carries a content hash: NAME.<16 lowercase hex digits>.EXT.
bool IsHashedName(std::string_view name);
// Whether an Accept-Encoding header value accepts gzip (a q-value of 0 refuses it).
bool AcceptsGzip(std::string_view accept_encoding);

// The server's handler with a site: requests whose path starts with one of `api_prefixes` go
// to the game's API, every other one is a file of the site.
class WebSite final : public http::RequestHandler {
 public:
  // `files` and `api` must outlive this.
  WebSite(const StaticFiles& files, http::RequestHandler& api, std::vector<std::string> api_prefixes);

  void Handle(http::Request request, http::Reply reply, const http::Offload& offload) override;
  // The API's limit for its paths; requests for files may carry a short body (8 KiB).
  std::size_t BodyLimit(const http::Request& head) const override;

 private:
  bool IsApi(const std::string& path) const;

  const StaticFiles& files_;
  http::RequestHandler& api_;
  std::vector<std::string> api_prefixes_;
};

}  // namespace server
