// game-autoplay DIR MACHINE SEED: plays MACHINE headless in auto mode, as fast as it runs, on
// the settings file DIR/settings, until it is killed. It plays the bonus games it lands in and
// buys credits when it runs low. Before every flush of the store it prints the state about to
// become durable, one line, unbuffered:
//   S <mm> <playerLevel> <playerEXP> <playerCurEXP>
// so a test that kills it at a random moment knows every state the file may hold. Once auto
// mode is on it prints "ready".
#include <sys/prctl.h>  // PR_SET_PDEATHSIG: never outlive the test that started us
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/slot_machine.h"
#include "features/wheel_controller.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "tests/helpers/helpers.h"
#include "screens/scene_find.h"

namespace {

// The game's store: a file store that first tells what it is about to write.
class AnnouncingStore final : public platform::SettingsStore {
public:
    explicit AnnouncingStore(const std::string& path) : file_(path) { values_ = file_.All(); }

    bool Flush() override {
        if (!dirty_) return true;
        for (const auto& [key, value] : file_.All())
            if (!values_.count(key)) file_.DeleteKey(key);
        for (const auto& [key, value] : values_) {
            if (const auto* i = std::get_if<std::int64_t>(&value)) file_.SetInt(key, *i);
            else file_.SetString(key, std::get<std::string>(value));
        }
        const std::string line = "S " + GetString("mm", "6000000") + " " + std::to_string(GetInt("playerLevel", 1)) + " " +
                                 GetString("playerEXP", "0") + " " + GetString("playerCurEXP", "0") + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        if (!file_.Flush()) return false;
        dirty_ = false;
        return true;
    }

private:
    platform::FileSettingsStore file_;
};

platform::Button* ButtonOf(platform::GameObject* obj) { return obj ? obj->GetComponent<platform::Button>() : nullptr; }

int GameAutoplay(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: game-autoplay DIR MACHINE SEED\n");
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    AnnouncingStore store(std::string(argv[1]) + "/settings");
    platform::Engine engine(store, std::strtoull(argv[3], nullptr, 10));
    engine.recording = false;
    engine.log.echoLevel = 99;
    slots::content::RegisterScenes();
    if (!engine.StartScene(argv[2])) return 2;
    slots::SlotMachine* m = slots::FindInScene<slots::SlotMachine>();
    // Holding the spin button turns auto mode on (unless the saved session resumed it).
    if (!m->isAuto) {
        platform::Button* spin = ButtonOf(m->butSpin);
        if (!spin || !spin->PointerDown()) return 3;
        engine.AdvanceByEvents(2.1);
        spin->PointerUp(true);
    }
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 1;
    std::vector<platform::Button*> chests;
    for (int i = 1; i <= 6; ++i)
        if (auto* b = ButtonOf(engine.scene()->FindObject("Chest" + std::to_string(i)))) chests.push_back(b);
    for (;;) {
        if (m->money < 3 * m->totalBet) m->SetMoney(m->money + 50'000'000, slots::MoneyCause::Scene);
        if (const auto* wheel = slots::FindInScene<slots::WheelController>(); wheel && wheel->spinBut) wheel->spinBut->Click();
        for (platform::Button* chest : chests)
            if (chest->Click()) break;
        engine.AdvanceByEvents(0.5);
    }
}

}  // namespace

SLOTS_TEST_HELPER("game-autoplay", GameAutoplay);
