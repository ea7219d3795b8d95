/*
 * Counts what the server does and writes the totals out as Prometheus text. Requests, bytes and
 * commits are added to atomics with relaxed order, while refusals go into a map under a mutex, as
 * their reasons are strings. Histogram slots hold only their own range; Render adds them up into
 * the cumulative buckets the format wants. Render reads while counting goes on, so its page is not
 * a snapshot of one instant, and each value is only correct by itself.
 */
#include "operations/metrics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace server {

// The switch has no default label, so a compiler can warn when a new enumerator lacks a name.
// kOther leaves the switch and takes the return at the end.
const char* EndpointName(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::kRecord: return "record";
    case Endpoint::kUpload: return "upload";
    case Endpoint::kAvatar: return "avatar";
    case Endpoint::kJackpot: return "jackpot";
    case Endpoint::kHealth: return "healthz";
    case Endpoint::kLive: return "livez";
    case Endpoint::kReady: return "readyz";
    case Endpoint::kMetrics: return "metrics";
    case Endpoint::kOther: break;
  }
  return "other";
}

// Matches are exact and case-sensitive except for avatars, which match by prefix; "/metrics/" is
// therefore kOther. Whatever path a client sends, it maps to one of the nine endpoints, which
// keeps the number of label values fixed.
Endpoint EndpointOfPath(std::string_view path) {
  if (path == "/SLOTs/PHP/jackpot.php") return Endpoint::kJackpot;
  if (path == "/SLOTs/PHP/Control.php") return Endpoint::kRecord;
  if (path.starts_with("/SLOTs/PHP/avatars/")) return Endpoint::kAvatar;
  if (path == "/SLOTs/PHP/uploadPNG.php") return Endpoint::kUpload;
  if (path == "/healthz") return Endpoint::kHealth;
  if (path == "/livez") return Endpoint::kLive;
  if (path == "/readyz") return Endpoint::kReady;
  if (path == "/metrics") return Endpoint::kMetrics;
  return Endpoint::kOther;
}

void Metrics::CountRequest(Endpoint endpoint, int status, std::chrono::nanoseconds latency) {
  EndpointCounters& c = endpoints_[static_cast<std::size_t>(endpoint)];
  // A status outside 100 to 599 goes to slot 0 and shows up as status="0", so the index stays
  // inside the array.
  c.by_status[status >= 100 && status < kStatuses ? status : 0].fetch_add(1, std::memory_order_relaxed);
  const double seconds = std::chrono::duration<double>(latency).count();
  // Finds the first bound not below the latency: 3 ms passes 0.0005, 0.001 and 0.0025 and stops at
  // 0.005, slot 3. Above 10 s the index is 14, the extra slot behind the bounds.
  std::size_t bucket = 0;
  while (bucket < kLatencyBounds.size() && seconds > kLatencyBounds[bucket]) ++bucket;
  c.latency_buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  c.latency_sum_ns.fetch_add(static_cast<std::uint64_t>(latency.count()), std::memory_order_relaxed);
}

// A failed commit raises only `failed`; its size is left out, so the histogram and its sum
// describe durable commits alone.
void Metrics::CommitCounters::Count(std::size_t size, bool ok) {
  if (!ok) {
    failed.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A commit of 5 passes 1, 2 and 4 and lands in the slot for 8; one of more than 4096 lands in
  // the extra last slot.
  std::size_t bucket = 0;
  while (bucket < kBatchBounds.size() && size > kBatchBounds[bucket]) ++bucket;
  buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  requests.fetch_add(size, std::memory_order_relaxed);
}

void Metrics::OnRefused(std::string_view reason) {
  std::lock_guard lock(refused_mutex_);
  // The map's std::less<> compares a string_view directly, so a string is built only when a reason
  // is seen for the first time.
  auto it = refused_.find(reason);
  if (it == refused_.end()) it = refused_.emplace(std::string(reason), 0).first;
  ++it->second;
}

namespace {

// Appends printf-style text to `out`. The attribute lets the compiler check the values against the
// format, the second parameter.
__attribute__((format(printf, 2, 3))) void Line(std::string& out, const char* format, ...) {
  char line[512];
  va_list values;
  va_start(values, format);
  const int n = std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  // vsnprintf returns the length the full text would have had, so without the minimum a
  // 600-character result would read past the buffer; 511 characters are appended instead. An
  // error, a negative n, appends nothing.
  if (n > 0) out.append(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

// A label value as the text format wants it: backslash, quote and newline escaped.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Adds only the backslash; the character itself follows at the end of the loop. A newline is
    // replaced altogether, hence its `continue`.
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Returns unsigned long long to match %llu, since uint64_t is a different type on some platforms.
unsigned long long Load(const std::atomic<std::uint64_t>& value) { return value.load(std::memory_order_relaxed); }

}  // namespace

std::string Metrics::Render(std::size_t open_connections,
                            const std::vector<std::pair<std::string, std::int64_t>>& pools) const {
  std::string out;
  out += "# HELP slots_http_requests_total Requests answered, by endpoint and status.\n";
  out += "# TYPE slots_http_requests_total counter\n";
  for (std::size_t e = 0; e < kEndpointCount; ++e) {
    for (int status = 0; status < kStatuses; ++status) {
      // Zero counts are skipped, or each page would carry 9 × 600 = 5400 lines. A status thus
      // appears with its first request.
      if (const auto n = Load(endpoints_[e].by_status[static_cast<std::size_t>(status)])) {
        Line(out, "slots_http_requests_total{endpoint=\"%s\",status=\"%d\"} %llu\n",
             EndpointName(static_cast<Endpoint>(e)), status, n);
      }
    }
  }
  out += "# HELP slots_http_request_duration_seconds Time from a whole request to its answer, by endpoint.\n";
  out += "# TYPE slots_http_request_duration_seconds histogram\n";
  for (std::size_t e = 0; e < kEndpointCount; ++e) {
    const EndpointCounters& c = endpoints_[e];
    const char* name = EndpointName(static_cast<Endpoint>(e));
    unsigned long long cumulative = 0;
    for (std::size_t b = 0; b < kLatencyBounds.size(); ++b) {
      // Turns separate slots into running totals: slots of 2, 0 and 1 are written as 2, 2 and 3.
      cumulative += Load(c.latency_buckets[b]);
      Line(out, "slots_http_request_duration_seconds_bucket{endpoint=\"%s\",le=\"%g\"} %llu\n", name, kLatencyBounds[b],
           cumulative);
    }
    cumulative += Load(c.latency_buckets.back());
    Line(out, "slots_http_request_duration_seconds_bucket{endpoint=\"%s\",le=\"+Inf\"} %llu\n", name, cumulative);
    Line(out, "slots_http_request_duration_seconds_sum{endpoint=\"%s\"} %.9f\n", name,
         static_cast<double>(Load(c.latency_sum_ns)) / 1e9);
    // Uses the total summed above rather than a fresh read, so the count equals the +Inf bucket
    // even if requests finish meanwhile.
    Line(out, "slots_http_request_duration_seconds_count{endpoint=\"%s\"} %llu\n", name, cumulative);
  }
  out += "# HELP slots_http_received_bytes_total Bytes received from clients.\n";
  out += "# TYPE slots_http_received_bytes_total counter\n";
  Line(out, "slots_http_received_bytes_total %llu\n", Load(bytes_in_));
  out += "# HELP slots_http_sent_bytes_total Bytes sent to clients.\n";
  out += "# TYPE slots_http_sent_bytes_total counter\n";
  Line(out, "slots_http_sent_bytes_total %llu\n", Load(bytes_out_));
  out += "# HELP slots_http_open_connections Client connections open now.\n";
  out += "# TYPE slots_http_open_connections gauge\n";
  Line(out, "slots_http_open_connections %zu\n", open_connections);
  out += "# HELP slots_http_refused_total Requests and connections refused or cut off by a limit, by reason.\n";
  out += "# TYPE slots_http_refused_total counter\n";
  {
    // Held while the lines are written, so OnRefused waits briefly for them.
    std::lock_guard lock(refused_mutex_);
    for (const auto& [reason, n] : refused_) {
      Line(out, "slots_http_refused_total{reason=\"%s\"} %llu\n", LabelValue(reason).c_str(),
           static_cast<unsigned long long>(n));
    }
  }
  jackpot_commits_.Render(out, "slots_jackpot_commit_requests", "Jackpot requests made durable by one commit.",
                          "slots_jackpot_failed_commits_total",
                          "Jackpot commits that failed (every request in them was refused).");
  record_commits_.Render(out, "slots_record_commit_posts", "Ranking posts made durable by one commit.",
                         "slots_record_failed_commits_total",
                         "Ranking post commits that failed (every post in them was refused).");
  out += "# HELP slots_jackpot_pool_credits The jackpot pool of each game this server has served.\n";
  out += "# TYPE slots_jackpot_pool_credits gauge\n";
  for (const auto& [game, amount] : pools) {
    Line(out, "slots_jackpot_pool_credits{game=\"%s\"} %lld\n", LabelValue(game).c_str(), static_cast<long long>(amount));
  }
  return out;
}

// Writes the same layout for both writers, with the names supplied by the caller. As above, the
// +Inf bucket and the count come from one sum and agree.
void Metrics::CommitCounters::Render(std::string& out, const char* name, const char* help, const char* failed_name,
                                     const char* failed_help) const {
  Line(out, "# HELP %s %s\n# TYPE %s histogram\n", name, help, name);
  unsigned long long commits = 0;
  for (std::size_t b = 0; b < kBatchBounds.size(); ++b) {
    commits += Load(buckets[b]);
    Line(out, "%s_bucket{le=\"%zu\"} %llu\n", name, kBatchBounds[b], commits);
  }
  commits += Load(buckets.back());
  Line(out, "%s_bucket{le=\"+Inf\"} %llu\n", name, commits);
  Line(out, "%s_sum %llu\n", name, Load(requests));
  Line(out, "%s_count %llu\n", name, commits);
  Line(out, "# HELP %s %s\n# TYPE %s counter\n", failed_name, failed_help, failed_name);
  Line(out, "%s %llu\n", failed_name, Load(failed));
}

}  // namespace server
