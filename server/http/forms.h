#pragma once
// The two kinds of form a browser or the game posts: URL-encoded fields and multipart parts.
// Both parsers are strict: a malformed escape, a part without a name or a body that does not
// close its last part is refused (nothing), never guessed at.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::http {

// Whether a Content-Type value names `media_type` (any case), alone or followed by parameters;
// "application/x-www-form-urlencodedX" does not name "application/x-www-form-urlencoded".
bool IsMediaType(std::string_view content_type, std::string_view media_type);
// The value of the parameter `name` of a Content-Type value, unquoted; nothing when absent.
std::optional<std::string> MediaTypeParameter(std::string_view content_type, std::string_view name);

struct FormField {
  std::string name;
  std::string value;
};
// The fields of an application/x-www-form-urlencoded text, in order ('+' is a space).
std::optional<std::vector<FormField>> ParseUrlEncoded(std::string_view text);

struct FormPart {
  std::string name;
  std::string filename;  // empty when the part is not a file
  std::string content_type;
  std::string content;
};
// The parts of a multipart/form-data body with the given boundary, in order.
std::optional<std::vector<FormPart>> ParseMultipart(std::string_view body, std::string_view boundary);

}  // namespace server::http
