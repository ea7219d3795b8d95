#pragma once
// A started machine scene on a fresh in-memory settings store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::testing {

class MachineTest : public ::testing::Test {
protected:
    // A fresh machine: what an earlier start in the test left saved (a series, a spin in
    // flight) is forgotten, so that each start begins where the test says.
    void StartMachine(const std::string& scene = "Game") {
        content::RegisterScenes();
        SlotMachine::ForgetSavedSessions(engine.settings());
        ASSERT_TRUE(engine.StartScene(scene));
        m = FindInScene<SlotMachine>();
        ASSERT_NE(m, nullptr);
    }
    // Gives `symbol` these pays; the machine reads its symbol table again.
    void SetPays(int symbol, std::vector<int> pays) {
        m->payTable->settingPays[static_cast<std::size_t>(symbol)].pays = std::move(pays);
        m->ReadSymbols();
    }
    platform::Button* Control(const std::string& name) {
        platform::GameObject* o = engine.scene()->FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->GetComponent<platform::Button>() : nullptr;
    }
    void Click(const std::string& name) {
        if (auto* b = Control(name)) b->Click();
    }
    std::string Label(platform::Text* t) const { return t ? t->text : "<none>"; }
    int Triggers(const std::string& objectPath, const std::string& trigger) const {
        int n = 0;
        for (auto& t : engine.triggers) n += t.object == objectPath && t.trigger == trigger;
        return n;
    }

    platform::MemorySettingsStore store;
    platform::Engine engine{store};
    SlotMachine* m = nullptr;
};

}  // namespace slots::testing
