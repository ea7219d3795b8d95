// The history screen of a machine scene: one recorded round at a time, newest first, opened
// by the main screen's "butHistory" (or the H key) and closed by "butCloseHistory".
#include <string>

#include "content/scene_parts.h"
#include "features/history_view.h"

namespace slots::content {

using namespace platform;

void BuildHistoryScreen(Kit& kit, Transform* canvas, SlotMachine& machine) {
    GameObject* screen = kit.Node("HistoryScreen", canvas);
    auto* panel = kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/Panel", {1180, 640});
    kit.Label("Title", t, {0, 270}, "HISTORY", 34, {600, 44});

    // The view lives on an object that stays active, so that the H key opens the screen.
    GameObject* holder = kit.Node("HistoryKeys", canvas);
    auto* view = holder->AddComponent<HistoryView>();
    view->machine = &machine;
    view->panel = panel;
    view->position = kit.Label("Position", t, {0, 236}, "", 22, {900, 30});
    view->summary = kit.Label("Summary", t, {0, 190}, "", 22, {1000, 56});
    GameObject* grid = kit.Node("Grid", t, {-330, -10});
    for (int reel = 0; reel < 5; ++reel)
        for (int row = 0; row < 3; ++row) {
            const std::string name = "HistoryCell" + std::to_string(reel) + std::to_string(row);
            view->cells.push_back(kit.Picture(name, &grid->transform, {(reel - 2) * 84.0f, (1 - row) * 84.0f}, "", {76, 76}));
        }
    view->paylines = kit.Label("Paylines", t, {300, 70}, "", 20, {440, 150});
    view->wins = kit.Label("Wins", t, {300, -70}, "", 20, {440, 120});
    view->series = kit.Label("Series", t, {300, -195}, "", 16, {440, 110});
    view->balance = kit.Label("Balance", t, {-330, -165}, "", 20, {500, 30});  // the balance
    view->newer = kit.Btn("butHistoryNewer", t, {-140, -272}, "NEWER", {160, 56});
    view->older = kit.Btn("butHistoryOlder", t, {140, -272}, "OLDER", {160, 56});
    view->newer->AddOnClick([view] { view->Newer(); });
    view->older->AddOnClick([view] { view->Older(); });
    kit.Btn("butCloseHistory", t, {560, 290}, "", {56, 56}, "UI/Close")->AddOnClick([view] { view->Close(); });

    // The open control sits on the main screen and is locked while the reels spin.
    Transform* main = machine.mainGame ? machine.mainGame->transform() : canvas;
    auto* open = kit.Btn("butHistory", main, {-570, 195}, "HISTORY", {120, 48});
    open->AddOnClick([view] { view->Open(); });
    machine.disableWhenSpin.push_back(open);
}

}  // namespace slots::content
