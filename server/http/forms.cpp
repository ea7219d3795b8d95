/*
 * Reads the two encodings of submitted forms, URL-encoded pairs and multipart bodies, into lists
 * of fields or parts. Both parsers are strict: one malformed piece makes the whole result empty
 * instead of dropping that piece. SplitParameters and Parameter handle the "; name=value" syntax
 * that Content-Type and Content-Disposition share, so the same quoting rules serve
 * MediaTypeParameter and the part headers in ParseMultipart.
 */
#include "http/forms.h"

#include "http/message.h"

namespace server::http {
namespace {

constexpr std::string_view kCrlf = "\r\n";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodeFormText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%41" has i + 2 = 2 below its size 3 and gives "A",
      // while "%4" is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits "a; b=c; d=\"e;f\"" at the semicolons outside quotes.
std::vector<std::string_view> SplitParameters(std::string_view text) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escaped character is stepped over, so that \" inside quotes does not end them and expose
    // a later semicolon.
    if (quoted && text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ';' && !quoted) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest is added even when empty, so the result has at least one piece and IsMediaType may
  // call front() on it.
  pieces.push_back(text.substr(start));
  return pieces;
}

// The parameter `name` among "; name=value" pieces (after the first), unquoted.
std::optional<std::string> Parameter(std::string_view text, std::string_view name) {
  const auto pieces = SplitParameters(text);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = Trim(pieces[i]);
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos || !EqualsNoCase(Trim(piece.substr(0, eq)), name)) continue;
    const std::string_view value = Trim(piece.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string out;
      for (std::size_t k = 1; k + 1 < value.size(); ++k) {
        // A backslash gives way to the character after it, but one standing right before the
        // closing quote is kept, as the escape would otherwise pull that quote into the value.
        if (value[k] == '\\' && k + 2 < value.size()) ++k;
        out += value[k];
      }
      return out;
    }
    // A quote that does not wrap the whole value, as in a"b, makes the parameter count as absent.
    if (value.find('"') != std::string_view::npos) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

bool IsMediaType(std::string_view content_type, std::string_view media_type) {
  return EqualsNoCase(Trim(SplitParameters(content_type).front()), media_type);
}

std::optional<std::string> MediaTypeParameter(std::string_view content_type, std::string_view name) {
  return Parameter(content_type, name);
}

// Fields keep their order and repeated names stay separate entries. Empty text gives an empty
// list, which differs from the nothing returned for a bad escape.
std::optional<std::vector<FormField>> ParseUrlEncoded(std::string_view text) {
  std::vector<FormField> fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Stray separators are harmless: "a=1&&b=2" gives two fields.
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto name = DecodeFormText(pair.substr(0, eq));
    // A pair without "=" is a name with an empty value; only the first "=" separates, so "a=b=c"
    // gives the value "b=c".
    auto value = DecodeFormText(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    fields.push_back({std::move(*name), std::move(*value)});
  }
  return fields;
}

// Walks the body with one position that only moves forward, from delimiter to headers to content
// and on to the next delimiter. Parts are returned only once the closing "--" is reached, so a
// body cut short yields nothing.
std::optional<std::vector<FormPart>> ParseMultipart(std::string_view body, std::string_view boundary) {
  if (boundary.empty() || boundary.size() > 200) return std::nullopt;
  const std::string dash = "--" + std::string(boundary);
  const std::string delimiter = std::string(kCrlf) + dash;
  // The first delimiter opens the body, or follows a preamble that is ignored.
  std::size_t pos;
  // A delimiter normally includes the CRLF before it, but one at the very start of the body has
  // none, so it is matched without.
  if (body.substr(0, dash.size()) == dash) {
    pos = dash.size();
  } else {
    const std::size_t found = body.find(delimiter);
    if (found == std::string_view::npos) return std::nullopt;
    pos = found + delimiter.size();
  }
  std::vector<FormPart> parts;
  for (;;) {
    // After a delimiter: "--" closes the body, else optional blanks and CRLF open a part.
    if (body.substr(pos, 2) == "--") return parts;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    // This also refuses a longer token that merely begins with the boundary: with boundary "ab", a
    // line "--abc" leaves "c" where the CRLF must be.
    if (body.substr(pos, 2) != kCrlf) return std::nullopt;
    pos += 2;
    FormPart part;
    bool disposition = false;
    for (;;) {
      const std::size_t eol = body.find(kCrlf, pos);
      if (eol == std::string_view::npos) return std::nullopt;
      const std::string_view line = body.substr(pos, eol - pos);
      pos = eol + 2;
      // The blank line ends the headers, leaving pos at the first byte of the content.
      if (line.empty()) break;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      const std::string_view name = Trim(line.substr(0, colon));
      const std::string_view value = Trim(line.substr(colon + 1));
      if (EqualsNoCase(name, "Content-Disposition")) {
        // A part must have exactly one Content-Disposition, of type form-data and with a name; a
        // missing filename is accepted and leaves that member unset.
        if (disposition || !IsMediaType(value, "form-data")) return std::nullopt;
        disposition = true;
        auto field = Parameter(value, "name");
        if (!field) return std::nullopt;
        part.name = std::move(*field);
        if (auto file = Parameter(value, "filename")) part.filename = std::move(*file);
      } else if (EqualsNoCase(name, "Content-Type")) {
        part.content_type = value;
      }
    }
    if (!disposition) return std::nullopt;
    // The CRLF before the dashes belongs to the delimiter, so it is not part of the content, while
    // line breaks earlier in the content are kept.
    const std::size_t end = body.find(delimiter, pos);
    if (end == std::string_view::npos) return std::nullopt;
    part.content = body.substr(pos, end - pos);
    parts.push_back(std::move(part));
    pos = end + delimiter.size();
  }
}

}  // namespace server::http
