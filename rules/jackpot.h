#pragma once
// The shared jackpot: what a spin pays into it, and the pool arithmetic that the server and
// the simulator both settle contributions and wins by.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace slots::rules {

// A tenth of the total bet in whole credits: the bet times the single-precision 0.1 (as the
// machine has always computed it), truncated toward zero. 450000 adds 45000, 9 adds 0.
int JackpotContribution(double totalBet);

// True for an identifier that is safe as a URL path segment, a file name and a database key:
// 1 to 64 ASCII letters, digits, '-' or '_'. Game identifiers and device identifiers use it.
constexpr bool IsSafeIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// One pool: every spin's contribution feeds it; a win pays all of it and refills it with the seed.
class JackpotPool {
public:
    static constexpr std::int64_t kDefaultSeed = 10'000'000;
    static constexpr std::int64_t kMaxContribution = 100'000'000;
    static constexpr std::int64_t kMaxSeed = 1'000'000'000'000'000;  // 10^15 credits

    // A pool refilled with `seed` after each win, currently holding `amount`.
    // Throws std::invalid_argument for a seed outside 0..kMaxSeed or a negative amount.
    constexpr JackpotPool(std::int64_t seed, std::int64_t amount) : seed_(seed), amount_(amount) {
        if (!IsValidSeed(seed) || amount < 0) throw std::invalid_argument("bad jackpot seed or amount");
    }
    // A fresh pool holding its seed.
    constexpr explicit JackpotPool(std::int64_t seed) : JackpotPool(seed, seed) {}

    static constexpr bool IsValidGameId(std::string_view id) { return IsSafeIdentifier(id); }
    static constexpr bool IsValidContribution(std::int64_t add) { return add >= 0 && add <= kMaxContribution; }
    static constexpr bool IsValidSeed(std::int64_t seed) { return seed >= 0 && seed <= kMaxSeed; }

    constexpr std::int64_t Amount() const { return amount_; }
    constexpr std::int64_t Seed() const { return seed_; }

    // Adds `add` credits (0..kMaxContribution, else std::invalid_argument); then, for a win, pays
    // out the whole pool, contribution included, and refills it with the seed. Returns what the
    // player is told: the amount paid for a win, the pool after the contribution otherwise. The
    // pool stops at the largest 64-bit value instead of wrapping around.
    constexpr std::int64_t Apply(std::int64_t add, bool win) {
        if (!IsValidContribution(add)) throw std::invalid_argument("bad jackpot contribution");
        constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
        amount_ = amount_ > kTop - add ? kTop : amount_ + add;
        if (!win) return amount_;
        const std::int64_t paid = amount_;
        amount_ = seed_;
        return paid;
    }

private:
    std::int64_t seed_;
    std::int64_t amount_;
};

}  // namespace slots::rules
