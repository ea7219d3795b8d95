#include "platform/format.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <locale>
#include <mutex>

namespace platform {
namespace {

std::mutex sepMutex;
std::string overrideSep;
std::string localeSep;
bool localeRead = false;
// Raised by every SetGroupSeparator: each thread keeps its own copy of the separator and reads
// it again under the lock only when this has moved (money labels are formatted all the time,
// on every thread of a simulation).
std::atomic<std::uint64_t> sepGeneration{1};

std::string ReadLocaleSeparator() {
    try {
        std::locale loc("");
        const auto& np = std::use_facet<std::numpunct<char>>(loc);
        if (!np.grouping().empty() && np.thousands_sep() != '\0') return std::string(1, np.thousands_sep());
    } catch (const std::exception&) {
        // An unknown locale name in the environment: keep the default.
    }
    return ",";
}

}  // namespace

void SetGroupSeparator(const std::string& sep) {
    std::lock_guard lock(sepMutex);
    overrideSep = sep;
    sepGeneration.fetch_add(1);
}

const std::string& GroupSeparator() {
    thread_local std::string cached;
    thread_local std::uint64_t cachedGeneration = 0;
    const std::uint64_t generation = sepGeneration.load();
    if (cachedGeneration == generation) return cached;
    std::lock_guard lock(sepMutex);
    if (overrideSep.empty() && !localeRead) {
        localeSep = ReadLocaleSeparator();
        localeRead = true;
    }
    cached = overrideSep.empty() ? localeSep : overrideSep;
    cachedGeneration = generation;
    return cached;
}

std::string FormatMoney(double value) {
    if (!std::isfinite(value)) return "0";
    const double r = std::round(value);  // halves away from zero
    const bool negative = r < 0;
    char digits[400];
    const double magnitude = std::fabs(r);
    if (magnitude < 1e19) {
        // A whole number below 2^64 converts exactly: its digits are those "%.0f" prints.
        *std::to_chars(digits, digits + sizeof digits - 1, static_cast<std::uint64_t>(magnitude)).ptr = 0;
    } else {
        std::snprintf(digits, sizeof digits, "%.0f", magnitude);
    }
    const std::size_t n = std::strlen(digits);
    const std::string& sep = GroupSeparator();
    // Groups of three from the right: the first group has the rest.
    std::string out;
    out.reserve(n + 1 + (n / 3) * sep.size());
    if (negative && r != 0) out += '-';
    const std::size_t first = n % 3 == 0 ? 3 : n % 3;
    out.append(digits, std::min(first, n));
    for (std::size_t i = first; i < n; i += 3) {
        out += sep;
        out.append(digits + i, 3);
    }
    return out;
}

std::string FormatGeneral(double value) {
    // A whole number below 10^15 prints as its digits under "%.15g" (fewer than 16 significant
    // digits, no exponent); balances nearly always are one.
    if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        char buf[24];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value)).ptr);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    // Digits, sign, point and exponent only: no locale, no hex, no inf/nan words.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace platform
