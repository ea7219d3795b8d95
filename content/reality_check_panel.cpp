// The reality check's panel over a machine: the time played, the session's net result, and
// the way on ("RealityContinue") or back to the lobby ("RealityLobby").
#include "content/scene_parts.h"
#include "features/reality_check.h"

namespace slots::content {

using namespace platform;

void BuildRealityCheckPanel(Kit& kit, Transform* canvas, SlotMachine& machine) {
    GameObject* holder = kit.Node("RealityCheck", canvas);
    auto* check = holder->AddComponent<RealityCheck>();
    check->machine = &machine;
    GameObject* screen = kit.Node("RealityCheckPanel", canvas);
    check->panel = kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/Panel", {760, 400});
    kit.Label("Title", t, {0, 140}, "REALITY CHECK", 40, {600, 56});
    check->playedLabel = kit.Label("RealityPlayed", t, {0, 50}, "", 28, {680, 40});
    check->resultLabel = kit.Label("RealityResult", t, {0, -5}, "", 28, {680, 40});
    kit.Btn("RealityContinue", t, {-150, -120}, "CONTINUE", {240, 64})->AddOnClick([check] { check->Continue(); });
    kit.Btn("RealityLobby", t, {150, -120}, "LOBBY", {240, 64})->AddOnClick([check] { check->Lobby(); });
}

}  // namespace slots::content
