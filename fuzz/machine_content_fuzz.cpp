// A machine's content file: any text is either refused with a ContentError or loads into content
// that keeps the loader's promises; content that loads builds its machine scene and plays a spin
// to the end without a crash.
#include <cstdint>
#include <string>

#include "content/machine_content.h"
#include "content/machine_scene.h"
#include "core/pay_data.h"
#include "core/slot_machine.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine.h"
#include "platform/http_fake.h"
#include "platform/settings.h"
#include "screens/scene_find.h"

namespace {

using slots::SymbolKind;
using slots::content::MachineDef;

MachineDef g_def;  // the content the scene "FuzzMachine" builds from

void CheckPromises(const MachineDef& def) {
    int normals = 0;
    int special[5] = {};
    for (const auto& s : def.symbols) {
        fuzz::Require(s.pays.size() == 5, "every symbol has five pays");
        normals += s.kind == SymbolKind::Normal;
        ++special[static_cast<int>(s.kind)];
    }
    fuzz::Require(normals >= 4, "at least four normal symbols");
    for (int k = 1; k < 5; ++k) fuzz::Require(special[k] <= 1, "at most one symbol of each special kind");
    fuzz::Require(def.symbols.back().kind != SymbolKind::Wild, "the last symbol is not the wild");
    fuzz::Require(!def.backgrounds.empty(), "a background picture");
    fuzz::Require(def.betIndex >= 0 && def.betIndex < slots::PayData::BetSteps(), "a bet step of the ladder");
    if (def.bonusGame == "wheel") {
        bool reachable = false;
        for (const auto& w : def.wheelRewards) {
            fuzz::Require(w.reward >= 0 && w.reward <= 2147483647.0, "wheel rewards are whole credits in range");
            reachable |= w.reward <= 500000;
        }
        fuzz::Require(reachable, "the wheel has a reward it can always land on");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        g_def = slots::content::ParseMachine(text, "fuzz.json");
    } catch (const slots::content::ContentError&) {
        return 0;
    }
    CheckPromises(g_def);

    static bool registered = false;
    if (!registered) {
        platform::Engine::RegisterScene("FuzzMachine", [](platform::Scene& s) { slots::content::BuildMachineScene(s, g_def); });
        registered = true;
    }
    platform::MemorySettingsStore store;
    platform::Engine engine(store, 11);
    engine.recording = false;
    engine.log.echoLevel = 99;
    engine.http.SetTransport(std::make_unique<platform::FakeHttpTransport>());
    try {
        engine.StartScene("FuzzMachine");
    } catch (const slots::content::ContentError&) {
        return 0;  // refused while building (the card deck), as the game refuses it
    }
    slots::SlotMachine* m = slots::FindInScene<slots::SlotMachine>();
    fuzz::Require(m != nullptr, "the scene holds its machine");
    m->Spin();
    engine.AdvanceByEvents(12);
    fuzz::Require(m->money == m->ledger.start + m->ledger.Sum(), "the ledger accounts for the balance");
    return 0;
}
