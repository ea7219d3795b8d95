/*
 * Formats server events and answered requests as lines and writes them to stderr through one
 * process-wide buffer. Event and Request build a line in the chosen format and hand it to the
 * Writer, which appends it under its mutex. Events force a write at once, while requests wait for
 * the size limit, the background thread, a later event or Flush. Whatever is left goes out when
 * the Writer is destroyed at exit.
 */
#include "operations/server_log.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace server::server_log {
namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;  // written out at once when this much waits
constexpr auto kFlushEvery = std::chrono::milliseconds(100);

std::atomic<LogFormat> format{LogFormat::kText};

// Lines waiting to be written, and the thread that writes them on time.
class Writer {
 public:
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // Joined without holding the mutex, because Loop must take it again to leave its wait; the
    // last write then picks up lines added since.
    if (thread_.joinable()) thread_.join();
    WriteOut();
  }

  void Append(const std::string& line, bool now) {
    std::lock_guard lock(mutex_);
    buffer_ += line;
    buffer_ += '\n';
    // Started by the first line, under the lock, so two callers cannot both start it.
    if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { Loop(); });
    // The whole buffer goes out, so request lines already waiting precede the event that forced
    // the write.
    if (now || buffer_.size() >= kBufferLimit) WriteLocked();
  }

  void WriteOut() {
    std::lock_guard lock(mutex_);
    WriteLocked();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Waiting releases the mutex so Append can run; an early wake-up merely writes sooner.
      wake_.wait_for(lock, kFlushEvery);
      WriteLocked();
    }
  }

  // Under the lock, so that lines keep their order.
  void WriteLocked() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(STDERR_FILENO, buffer_.data() + done, buffer_.size() - done);
      if (n <= 0) break;  // nowhere to write: the lines are dropped, the server goes on
      // A write may be partial: if 4096 of 5000 bytes go out, the next pass sends the remaining
      // 904.
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string buffer_;
  bool stopping_ = false;
  std::thread thread_;
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

std::string Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part within the second: 1700000000123 ms leaves 123.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

// Outside input (a path, a reason from a client's request) may not be valid UTF-8.
std::string Dump(const nlohmann::ordered_json& line) {
  // An indent of -1 keeps the object on one line, and newlines inside values are escaped.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void SetFormat(LogFormat f) { format.store(f); }
LogFormat Format() { return format.load(std::memory_order_relaxed); }

void Event(std::string_view event, std::string_view message,
           const std::vector<std::pair<std::string, std::string>>& fields) {
  if (Format() == LogFormat::kText) {
    std::string line = "slots-server: ";
    line += message;
    TheWriter().Append(line, true);
    return;
  }
  nlohmann::ordered_json line{{"time", Now()}, {"event", event}, {"message", message}};
  // A key already present, such as "time", has its value replaced.
  for (const auto& [key, value] : fields) line[key] = value;
  TheWriter().Append(Dump(line), true);
}

void Request(const RequestLogEntry& entry) {
  if (Format() != LogFormat::kJson) return;
  const nlohmann::ordered_json line{
      {"time", Now()},
      {"event", "request"},
      {"client", entry.client},
      {"method", entry.method},
      {"endpoint", entry.endpoint},
      {"path", entry.path},
      {"status", entry.status},
      {"latency_ms", std::chrono::duration<double, std::milli>(entry.latency).count()},
      {"bytes_in", entry.bytes_in},
      {"bytes_out", entry.bytes_out},
  };
  TheWriter().Append(Dump(line), false);
}

void Flush() { TheWriter().WriteOut(); }

}  // namespace server::server_log
