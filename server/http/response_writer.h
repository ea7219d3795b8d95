#pragma once
// The bytes the server sends: a response's status line, headers and body.

#include <string>
#include <string_view>

#include "http/message.h"

namespace server::http {

// What the Connection header of a response says.
enum class Persistence { kKeepAlive, kClose, kKeepAliveForHttp10 };

// The response as sent: HEAD requests get the headers alone (`head_only`).
std::string SerializeResponse(const Response& response, bool head_only, Persistence persistence);

// The interim answer to a client that waits before sending its body.
inline constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace server::http
