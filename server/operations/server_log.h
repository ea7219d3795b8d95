#pragma once
// The server's log on stderr: one line per server event (start, stop, failures), and in JSON
// format also one line per request. Text lines read "slots-server: MESSAGE"; JSON lines are
// objects with "time" (UTC, ISO 8601 with milliseconds) and "event" first. Request lines are
// buffered and written at least every 100 ms (so a busy server makes few writes); event lines are
// written at once. A request line never holds a body: an avatar's bytes or a form's fields are not
// logged.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

enum class LogFormat { kText, kJson };

// What the log says of one answered request.
struct RequestLogEntry {
  std::string_view client;    // the client's address
  std::string_view method;
  std::string_view endpoint;  // the metrics' endpoint name
  std::string_view path;      // the request's path (no query, no body)
  int status = 0;
  std::chrono::nanoseconds latency{};
  std::size_t bytes_in = 0;   // the request's body
  std::size_t bytes_out = 0;  // the response's body
};

namespace server_log {

// Chooses the format for the whole process (text until set). Not safe while others log.
void SetFormat(LogFormat format);
LogFormat Format();

// One server event: `event` is a short name ("listening", "stopping", "storage_error", …), `message`
// the text line's words; `fields` are extra members of the JSON line (text values).
void Event(std::string_view event, std::string_view message,
           const std::vector<std::pair<std::string, std::string>>& fields = {});

// One request line; does nothing in text format.
void Request(const RequestLogEntry& entry);

// Writes out what is buffered (at exit, and for tests).
void Flush();

}  // namespace server_log
}  // namespace server
