#include "progression/experience.h"

#include <charconv>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {


namespace {
// Decimal text of a whole number; anything else reads as 0.
std::int64_t ParseCount(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && p == end ? v : 0;
}
}  // namespace

void Experience::Awake() {
    auto& s = platform::Settings();
    vLevel = static_cast<int>(s.GetInt("playerLevel", 1));
    allEXP = ParseCount(s.GetString("playerEXP", "0"));
    vCurrExp = ParseCount(s.GetString("playerCurEXP", "0"));
    vExpLeft = Threshold(vLevel);
}

std::int64_t Experience::Threshold(int level) const { return Curve().Threshold(level); }

void Experience::GainExp(std::int64_t e) {
    auto& s = platform::Settings();
    rules::LevelProgress progress{vLevel, vCurrExp, allEXP};
    // Every level the gain completes, so that no backlog is handed out by later calls (a
    // surplus stored before, with no gain now, waits for the next gain).
    const bool levelled = rules::GainExperience(progress, e, Curve()) > 0;
    vLevel = progress.level;
    vCurrExp = progress.inLevel;
    allEXP = progress.total;
    s.SetString("playerEXP", std::to_string(allEXP));
    if (levelled) {
        vExpLeft = Threshold(vLevel);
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
