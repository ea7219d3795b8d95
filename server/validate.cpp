/*
 * Checks client text by length and characters before converting it to a number, so signs, spaces
 * or trailing text never reach an integer conversion. The parsers return nothing for a bad value,
 * which callers must keep apart from a valid 0 or false.
 */
#include "validate.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "jackpot_pool.h"

namespace server {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits only (no sign, no spaces), at most `max_digits`, value within `max`.
template <class T>
std::optional<T> ParseUnsigned(std::string_view text, std::size_t max_digits, T max) {
  // from_chars alone would accept "-5" for a signed T and stop quietly at the "x" of "12x".
  // Leading zeros count towards `max_digits`.
  if (!AllDigits(text) || text.size() > max_digits) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digit limit does not bound the value: nineteen nines overflow 64 bits and set `ec`, while
  // a contribution of 999999999 parses but exceeds `max`.
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace

bool IsDeviceId(std::string_view id) { return IsSafeIdentifier(id); }

bool IsGameId(std::string_view id) { return JackpotPool::IsValidGameId(id); }

bool IsPlayerName(std::string_view name) {
  if (name.size() > kMaxNameLength) return false;
  for (char c : name) {
    // Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above
    // 0x7e).
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::optional<std::int64_t> ParseExperience(std::string_view text) {
  return ParseUnsigned<std::int64_t>(text, 19, std::numeric_limits<std::int64_t>::max());
}

std::optional<std::int32_t> ParseLevel(std::string_view text) {
  return ParseUnsigned<std::int32_t>(text, 10, std::numeric_limits<std::int32_t>::max());
}

bool IsCredit(std::string_view text) {
  if (text.empty() || text.size() > kMaxCreditLength) return false;
  // digits [ '.' digits ] [ ('e'|'E') ['+'|'-'] digits ]
  std::size_t i = 0;
  // Moves the shared `i` past a run of digits and tells whether there was one, which refuses ".5",
  // "5." and "1e+".
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  if (i != text.size()) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The right shape can still be too large: "1e999" passes the checks above but is out of a
  // double's range.
  return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

bool IsAvatarRef(std::string_view ref, std::string_view device) {
  if (ref == "-1") return true;
  // An all-digit reference is judged only as a picture index, so ten digits are refused even when
  // they equal `device`.
  if (AllDigits(ref)) return ref.size() <= 9;
  return IsDeviceId(ref) && ref == device;
}

std::optional<std::int64_t> ParseContribution(std::string_view text) {
  return ParseUnsigned<std::int64_t>(text, 9, JackpotPool::kMaxContribution);
}

std::optional<bool> ParseJackpotFlag(std::string_view text) {
  if (text == "True") return true;
  if (text == "False") return false;
  return std::nullopt;
}

}  // namespace server
