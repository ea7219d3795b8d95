#pragma once
// The real game window under a private Xvfb display, driven by SDL events the way a player's
// mouse and keyboard drive it, on game time (frames of 1/60 s).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "app/desktop/app.h"
#include "core/slot_machine.h"
#include "platform/picture.h"

namespace slots::desktop::test {

using draw::HitTarget;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the game in `scene` ("" for the first scene); with `server`, the embedded server
    // runs on a temporary database, else the game is offline.
    void Open(const std::string& scene, bool server = false);
    // Runs the game for `seconds` of game time.
    void Play(double seconds);
    // Runs the game until `done` holds (checked every frame), for at most `seconds`; whether
    // it came to hold.
    bool PlayUntil(const std::function<bool()>& done, double seconds);
    // The same, giving the network a moment of real time between frames (for the real server).
    bool PlayUntilAnswered(const std::function<bool()>& done, double seconds);
    // A drag with the mouse from one window point to another, in `steps` frames.
    void Drag(SDL_Point from, SDL_Point to, int steps);
    // The object named `name` in the scene (nullptr, and the test fails, when there is none).
    platform::GameObject* Object(const std::string& name);
    // The drawn rectangle of the object's first hit target (its picture or control).
    SurfaceRect RectOf(const std::string& name);
    // Reel by reel, top row first: the symbols the next spin stops on.
    void ForceResult(std::vector<int> symbols);
    // Clicks Spin and plays until the machine has settled and takes input again.
    void SpinAndSettle();
    // The mouse on the control named `name`, where the window draws it.
    void Press(const std::string& name);
    void Release(const std::string& name);
    void Click(const std::string& name);
    void Key(SDL_Keycode key, bool down);
    void PushMouse(Uint32 type, SDL_Point at);
    SDL_Point PointOf(const std::string& name);

    // The frame now; saved as <screenshots>/<name>.png.
    platform::Picture Shot(const std::string& name);
    // The machine of the scene (fails the test when there is none).
    SlotMachine& Machine();
    // The text of the label named `name`.
    std::string LabelText(const std::string& name);

    Options options;  // what Open starts the game with (scene and server are Open's)
    std::unique_ptr<App> app;
    std::filesystem::path dataDir;
};

// Colours that occur in the region of the picture (a blank frame has one or two).
int DistinctColours(const platform::Picture& p, const SurfaceRect& region);
// Mean absolute difference of the two pictures' channels over the region, 0 to 255.
double MeanDifference(const platform::Picture& a, const platform::Picture& b, const SurfaceRect& region);

}  // namespace slots::desktop::test
