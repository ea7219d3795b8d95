#pragma once
// Experience and levels: every spin earns experience, levels rise on a geometric curve, and
// level, experience inside the level and total experience persist in the settings store.
// Experience counts are 64-bit; a threshold too large to hold saturates instead of wrapping.
#include <cstdint>

#include "platform/object.h"
#include "rules/experience.h"

namespace slots {

class Experience : public platform::Behaviour<Experience> {
public:
    int vLevel = 1;
    std::int64_t vCurrExp = 0;
    int vExpBase = 10;
    std::int64_t vExpLeft = 10;
    float vExpMod = 1.15f;
    platform::GameObject* fxLVUP = nullptr;  // optional level-up effect template
    std::int64_t allEXP = 0;

    // Loads level and experience from the store.
    void Awake() override;

    // Adds experience and applies every level it completes, the surplus carrying over. A zero
    // gain (the level bar's refresh at a machine's start) never changes the level.
    void GainExp(std::int64_t e);
    // floor(vExpMod^level x vExpBase) in single precision, saturated to the 64-bit range.
    std::int64_t Threshold(int level) const;
    // The level curve of these values (rules/experience.h).
    rules::ExperienceCurve Curve() const { return {vExpBase, vExpMod}; }
};

// A small geometric-progression helper that no game logic calls.
class LevelSystem : public platform::Behaviour<LevelSystem> {
public:
    void GetNextLevelExp() { _NextLevelExp = _CurrentLevelExp * static_cast<float>(_GeometricProgressionFactor); }
    void IncreaseLevel() {
        if (_NextLevelExp > _CurrentLevelExp) return;
        _CurrentLevelExp = _NextLevelExp;
        _NextLevelExp = _NextLevelExp * static_cast<float>(_GeometricProgressionFactor);
    }
    float currentLevelExp() const { return _CurrentLevelExp; }
    float nextLevelExp() const { return _NextLevelExp; }

private:
    float _CurrentLevelExp = 10;
    int _GeometricProgressionFactor = 3;
    float _NextLevelExp = 0;
};

}  // namespace slots
