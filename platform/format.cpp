#include "platform/format.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <mutex>

namespace platform {
namespace {

std::mutex sepMutex;
std::string overrideSep;
std::string localeSep;
bool localeRead = false;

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
}

const std::string& GroupSeparator() {
    std::lock_guard lock(sepMutex);
    if (!overrideSep.empty()) return overrideSep;
    if (!localeRead) {
        localeSep = ReadLocaleSeparator();
        localeRead = true;
    }
    return localeSep;
}

std::string FormatMoney(double value) {
    if (!std::isfinite(value)) return "0";
    const double r = std::round(value);  // halves away from zero
    const bool negative = r < 0;
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(r));
    const std::string d = digits;
    const std::string& sep = GroupSeparator();
    std::string out;
    if (negative && r != 0) out += '-';
    const std::size_t n = d.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += d[i];
        const std::size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) out += sep;
    }
    return out;
}

std::string FormatGeneral(double value) {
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
