// The autoplay dialog of a machine scene, opened by "butAutoMenu" beside SPIN (or the A key):
// the number of spins, the stops, and "AutoStart".
#include <string>

#include "content/scene_parts.h"
#include "features/auto_play.h"
#include "platform/input_field.h"

namespace slots::content {

using namespace platform;

namespace {
// Looks for a child named "Caption"; the result is null when the button, that child or its Text is
// missing, so users of the stored pointer must allow for null.
Text* CaptionOf(Button* b) {
    Transform* c = b ? b->gameObject()->transform.Find("Caption") : nullptr;
    return c ? c->gameObject->GetComponent<Text>() : nullptr;
}
}  // namespace

// The AutoPlay component sits on a holder beside the dialog's node, not under it, so hiding the
// dialog leaves it active. Listeners copy its pointer, because kit and the locals may be gone when
// they run.
void BuildAutoPlayDialog(Kit& kit, Transform* canvas, SlotMachine& machine) {
    GameObject* holder = kit.Node("AutoPlay", canvas);
    auto* autoPlay = holder->AddComponent<AutoPlay>();
    autoPlay->machine = &machine;
    // Assigned, not added to a list: a later assignment to onSettled would replace this one and
    // cut autoplay off from settled spins.
    machine.onSettled = [autoPlay](bool freeSpin, const SettledSpin& spin) { autoPlay->OnSettled(freeSpin, spin); };

    GameObject* screen = kit.Node("AutoPlayDialog", canvas);
    autoPlay->dialog = kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/Panel", {860, 520});
    kit.Label("Title", t, {0, 205}, "AUTOPLAY", 40, {500, 56});
    kit.Label("CountCaption", t, {0, 150}, "NUMBER OF SPINS", 24, {500, 34});
    // counts, names and xs run in parallel, so a sixth choice needs an entry in each and a higher
    // loop bound.
    const std::pair<const char*, int> counts[] = {{"10", 10}, {"25", 25}, {"50", 50}, {"100", 100}, {"UNTIL STOPPED", AutoPlay::kUntilStopped}};
    const char* names[] = {"AutoCount10", "AutoCount25", "AutoCount50", "AutoCount100", "AutoCountUntilStopped"};
    const float xs[] = {-300, -190, -80, 30, 215};
    for (int i = 0; i < 5; ++i) {
        auto* b = kit.Btn(names[i], t, {xs[i], 95}, counts[i].first, {i == 4 ? 230.0f : 96.0f, 56});
        // Each listener keeps its own copy of the number; a reference into counts would dangle
        // after the builder returns.
        const int n = counts[i].second;
        b->AddOnClick([autoPlay, n] { autoPlay->ChooseCount(n); });
        autoPlay->countButtons.push_back(b);
    }
    kit.Label("FeatureCaption", t, {-150, 20}, "STOP WHEN A FEATURE STARTS", 22, {460, 32});
    auto* feature = kit.Btn("AutoStopFeature", t, {230, 20}, "OFF", {140, 52});
    feature->AddOnClick([autoPlay] { autoPlay->ToggleStopOnFeature(); });
    autoPlay->stopFeatureCaption = CaptionOf(feature);
    // One name yields three nodes: "AutoStopWin" gives "AutoStopWinCaption", "AutoStopWinFrame"
    // and the input itself. The 240 by 52 frame is made before the 220 by 44 input, so it lies
    // beneath and shows as a border.
    auto field = [&](const std::string& name, float y, const std::string& caption) {
        kit.Label(name + "Caption", t, {-150, y}, caption, 22, {460, 32});
        kit.Picture(name + "Frame", t, {230, y}, "UI/NameEditor", {240, 52});
        auto* input = kit.Node(name, t, {230, y})->AddComponent<InputField>();
        input->size = {220, 44};
        input->fontSize = 24;
        input->characterLimit = 15;
        return input;
    };
    autoPlay->stopWinField = field("AutoStopWin", -50, "STOP IF ONE WIN EXCEEDS");
    autoPlay->stopLossField = field("AutoStopLoss", -115, "STOP IF THE BALANCE FALLS BY");
    kit.Btn("AutoStart", t, {0, -195}, "START", {240, 64})->AddOnClick([autoPlay] { autoPlay->Begin(); });
    kit.Btn("butCloseAutoPlay", t, {400, 230}, "", {56, 56}, "UI/Close")->AddOnClick([autoPlay] { autoPlay->CloseDialog(); });

    // Beside SPIN on the main screen: the menu and, while autoplay runs, the spins left.
    Transform* main = machine.mainGame ? machine.mainGame->transform() : canvas;
    auto* open = kit.Btn("butAutoMenu", main, {530, -252}, "AUTO MENU", {160, 44});
    open->AddOnClick([autoPlay] { autoPlay->OpenDialog(); });
    machine.disableWhenSpin.push_back(open);
    // Starts empty; the text is left to autoPlay, which keeps the pointer.
    autoPlay->remainingLabel = kit.Label("AutoRemaining", main, {330, -262}, "", 20, {260, 28});
}

}  // namespace slots::content
