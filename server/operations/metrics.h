#pragma once
// The server's counters, shown by GET /metrics in the Prometheus text format: requests by
// endpoint and status with latency histograms, bytes in and out, open connections, jackpot commit
// groups and their sizes, the jackpot pools, and refused requests by reason. Counting is a few
// relaxed atomic additions; nothing here blocks a request.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/server_events.h"

namespace server {

// The endpoints, as the metrics and the request log name them.
enum class Endpoint { kRecord, kUpload, kAvatar, kJackpot, kHealth, kLive, kReady, kMetrics, kOther };
inline constexpr std::size_t kEndpointCount = 9;
const char* EndpointName(Endpoint endpoint);
Endpoint EndpointOfPath(std::string_view path);

class Metrics final : public http::ServerEvents {
 public:
  // Upper bounds of the latency histogram's buckets, in seconds.
  static constexpr std::array<double, 14> kLatencyBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                            0.1,    0.25,  0.5,    1,     2.5,   5,     10};
  // Upper bounds of the commit-size histogram's buckets, in requests.
  static constexpr std::array<std::size_t, 13> kBatchBounds = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};

  // A request answered by a handler with `status` after `latency`.
  void CountRequest(Endpoint endpoint, int status, std::chrono::nanoseconds latency);
  // A commit of `requests` jackpot requests, durable or failed.
  void CountCommit(std::size_t requests, bool ok) { jackpot_commits_.Count(requests, ok); }
  // A commit of `posts` ranking posts, durable or failed.
  void CountRecordCommit(std::size_t posts, bool ok) { record_commits_.Count(posts, ok); }

  void OnBytesIn(std::size_t bytes) override { bytes_in_.fetch_add(bytes, std::memory_order_relaxed); }
  void OnBytesOut(std::size_t bytes) override { bytes_out_.fetch_add(bytes, std::memory_order_relaxed); }
  void OnRefused(std::string_view reason) override;

  // The exposition: every counter, `open_connections`, and each game's pool of `pools`.
  std::string Render(std::size_t open_connections, const std::vector<std::pair<std::string, std::int64_t>>& pools) const;

 private:
  static constexpr int kStatuses = 600;
  struct EndpointCounters {
    std::array<std::atomic<std::uint64_t>, kStatuses> by_status{};
    std::array<std::atomic<std::uint64_t>, kLatencyBounds.size() + 1> latency_buckets{};  // not cumulative
    std::atomic<std::uint64_t> latency_sum_ns{0};
  };

  std::array<EndpointCounters, kEndpointCount> endpoints_{};
  std::atomic<std::uint64_t> bytes_in_{0};
  std::atomic<std::uint64_t> bytes_out_{0};
  // The group commits of one writer: a histogram of their sizes, and the failed ones.
  struct CommitCounters {
    std::array<std::atomic<std::uint64_t>, kBatchBounds.size() + 1> buckets{};  // not cumulative
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> failed{0};
    void Count(std::size_t size, bool ok);
    // The exposition as `name` (the histogram) and `failed_name` (the counter).
    void Render(std::string& out, const char* name, const char* help, const char* failed_name,
                const char* failed_help) const;
  };
  CommitCounters jackpot_commits_;
  CommitCounters record_commits_;
  mutable std::mutex refused_mutex_;
  std::map<std::string, std::uint64_t, std::less<>> refused_;
};

}  // namespace server
