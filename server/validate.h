#pragma once
// Checks of every value a client sends. Each function accepts exactly the well-formed values and
// refuses everything else; none of them throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr std::size_t kMaxNameLength = 32;
inline constexpr std::size_t kMaxCreditLength = 32;
inline constexpr std::size_t kMaxAvatarBytes = std::size_t{1} << 20;  // 1 MiB
inline constexpr int kMaxAvatarSide = 4096;                           // pixels

// A device identifier: 1 to 64 letters, digits, '-' or '_'.
bool IsDeviceId(std::string_view id);
// A game identifier: same character set and length as a device identifier.
bool IsGameId(std::string_view id);
// A player name: 0 to 32 printable ASCII characters (the client sends "?" for anything else).
bool IsPlayerName(std::string_view name);
// Total experience: a decimal integer from 0 to 2^63-1, digits only.
std::optional<std::int64_t> ParseExperience(std::string_view text);
// A level: a decimal integer from 0 to 2^31-1, digits only.
std::optional<std::int32_t> ParseLevel(std::string_view text);
// A balance as the client stores it: a non-negative decimal number (optional fraction and
// exponent), at most 32 characters, finite.
bool IsCredit(std::string_view text);
// An avatar reference sent by device `device`: "-1", a built-in picture index (1 to 9 digits),
// or the sender's own device identifier (the name of its uploaded picture).
bool IsAvatarRef(std::string_view ref, std::string_view device);
// A jackpot contribution: a decimal integer from 0 to 100,000,000, digits only.
std::optional<std::int64_t> ParseContribution(std::string_view text);
// The jackpot flag: exactly "True" or "False".
std::optional<bool> ParseJackpotFlag(std::string_view text);

}  // namespace server
