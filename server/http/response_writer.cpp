/*
 * Builds a response as one string, status line first, then headers and body; ReasonPhrase supplies
 * the text after the status number.
 */
#include "http/response_writer.h"

#include <charconv>

namespace server::http {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    // Unlisted codes take a phrase by range: 201 gives "OK", 409 "Bad Request" and 502 "Internal
    // Server Error".
    default: return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

std::string SerializeResponse(const Response& response, bool head_only, Persistence persistence) {
  char digits[24];
  std::string out;
  out.reserve(128 + (head_only ? 0 : response.body.size()));
  out += "HTTP/1.1 ";
  // to_chars writes no terminating NUL, so the returned end pointer bounds the append. A 64-bit
  // number needs at most 20 characters, so 24 suffice.
  out.append(digits, std::to_chars(digits, digits + sizeof digits, response.status).ptr);
  out += ' ';
  out += ReasonPhrase(response.status);
  out += "\r\nContent-Length: ";
  // The length is that of the full body even when head_only leaves the body out.
  out.append(digits, std::to_chars(digits, digits + sizeof digits, response.body.size()).ptr);
  if (!response.content_type.empty()) {
    out += "\r\nContent-Type: ";
    out += response.content_type;
  }
  for (const auto& [name, value] : response.headers) {
    out += "\r\n";
    out += name;
    out += ": ";
    out += value;
  }
  // Each header begins with the CRLF that ends the line before it. kKeepAlive adds nothing, as
  // HTTP/1.1 connections persist by default.
  if (persistence == Persistence::kClose) out += "\r\nConnection: close";
  if (persistence == Persistence::kKeepAliveForHttp10) out += "\r\nConnection: keep-alive";
  out += "\r\n\r\n";
  if (!head_only) out += response.body;
  return out;
}

}  // namespace server::http
