#pragma once
// A started machine scene with its feature games, and small lookups into their screens.
#include <string>

#include "tests/game/machine_fixture.h"

namespace slots::testing {

class FeatureTest : public MachineTest {
protected:
    platform::GameObject* Find(const std::string& name) const {
        platform::GameObject* o = engine.scene()->FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Child `index` of the object, or nullptr.
    static platform::GameObject* Child(platform::GameObject* o, int index) {
        platform::Transform* t = o ? o->transform.GetChild(index) : nullptr;
        return t ? t->gameObject : nullptr;
    }
    static bool Shown(const platform::GameObject* o) { return o && o->activeInHierarchy(); }
    static bool SelfShown(const platform::GameObject* o) { return o && o->activeSelf(); }
    void Advance(double seconds) { engine.Advance(seconds); }
    // Runs the clock to game time t.
    void RunTo(double t) {
        if (t > engine.time()) engine.Advance(t - engine.time());
    }
    int Plays(const std::string& clip) const {
        int n = 0;
        for (auto& p : engine.sound.plays) n += p.name == clip;
        return n;
    }
};

}  // namespace slots::testing
