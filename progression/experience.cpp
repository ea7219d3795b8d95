#include "progression/experience.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {

thread_local Experience* Experience::Instance = nullptr;

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Decimal text of a whole number; anything else reads as 0.
std::int64_t ParseCount(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && p == end ? v : 0;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : std::numeric_limits<std::int64_t>::min();
    return r;
}
}  // namespace

void Experience::Awake() {
    Instance = this;
    auto& s = platform::Settings();
    vLevel = static_cast<int>(s.GetInt("playerLevel", 1));
    allEXP = ParseCount(s.GetString("playerEXP", "0"));
    vCurrExp = ParseCount(s.GetString("playerCurEXP", "0"));
    vExpLeft = Threshold(vLevel);
}

void Experience::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

std::int64_t Experience::Threshold(int level) const {
    const float t = std::pow(vExpMod, static_cast<float>(level)) * static_cast<float>(vExpBase);
    // 2^63 as a float: anything at or above it (or not a number) saturates.
    if (!(t < 9.223372036854775807e18f)) return kMax;
    return static_cast<std::int64_t>(std::floor(t));
}

void Experience::GainExp(std::int64_t e) {
    auto& s = platform::Settings();
    vCurrExp = SaturatingAdd(vCurrExp, e);
    allEXP = SaturatingAdd(allEXP, e);
    s.SetString("playerEXP", std::to_string(allEXP));
    // Every level the gain completes, so that no backlog is handed out by later calls. (A
    // surplus stored before, with no gain now, waits for the next gain.)
    bool levelled = false;
    while (e > 0 && vCurrExp >= vExpLeft && vLevel < INT_MAX) {
        vLevel += 1;
        vCurrExp -= vExpLeft;
        vExpLeft = Threshold(vLevel);
        levelled = true;
        if (vExpLeft <= 0) break;  // a curve without thresholds: one level a gain
    }
    if (levelled) {
        s.SetInt("playerLevel", vLevel);
        // Flushed together with the new level: a kill right after this flush must not leave the
        // new level beside the old experience inside the level.
        s.SetString("playerCurEXP", std::to_string(vCurrExp));
        s.Flush();
        if (fxLVUP) {
            platform::GameObject* fx = scene()->Instantiate(fxLVUP, fxLVUP->transform.parent(), true);
            fx->SetActive(true);
            scene()->Destroy(fx, 3.0);
        }
    }
    s.SetString("playerCurEXP", std::to_string(vCurrExp));
}

}  // namespace slots
