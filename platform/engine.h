#pragma once
// The engine context of one game: the game clock and frame loop, the current scene and the
// services (random numbers, settings store, log, sound, application facts). One context per
// thread is current at a time, so several games can run side by side in a simulator.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/picker.h"
#include "platform/random.h"
#include "platform/round_store.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/sound.h"

namespace platform {

// What headless runs record for inspection (QA dumps, tests).
struct TriggerRecord {
    std::string object;  // path of the animator's object
    std::string trigger;
    double t;
};

class Engine {
public:
    // Becomes the current context of this thread until destroyed.
    explicit Engine(SettingsStore& settings, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // A number no other engine of this process had: state kept per game outside the engine
    // knows its own game by it (an address may be taken again by the next engine).
    std::uint64_t serial() const { return serial_; }

    // ---- clock -----------------------------------------------------------------------------
    std::int64_t nowUs() const { return nowUs_; }
    const std::int64_t& nowUsRef() const { return nowUs_; }
    double time() const { return static_cast<double>(nowUs_) / 1e6; }
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    // Runs the frame loop for `seconds` of game time: frames of 1/targetFrameRate s, and
    // between them every timer and tween event exactly at its due time.
    void Advance(double seconds);
    // Jumps from event to event (no frames in between) for at most `seconds`, running one
    // frame after each instant that had events, and ends on a frame at the end (the last
    // instant's own frame when it falls there). For simulation: far fewer frames.
    void AdvanceByEvents(double seconds);

    // ---- wall clock ------------------------------------------------------------------------
    // Seconds since 1970 (UTC), for the few rules that go by real time (the offer's hour): the
    // system's clock, unless SetWallClock set it (QA scripts, tests, soaks), after which it runs
    // on with the game time. Game time never depends on it.
    std::int64_t WallClock() const;
    void SetWallClock(std::int64_t secondsSince1970);

    // ---- scenes ----------------------------------------------------------------------------
    using SceneBuilder = std::function<void(Scene&)>;
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    // Builds and starts the named scene at once, replacing the current one. False if unknown.
    bool StartScene(const std::string& name);
    // Loads the named scene in place of the current one at the end of this frame.
    void LoadScene(const std::string& name) { pendingScene_ = name; }
    Scene* scene() const { return scene_.get(); }

    // ---- services --------------------------------------------------------------------------
    // Two streams: `random` for what decides credits and what can be won (the game's outcomes),
    // `presentation` for how it looks (rolling symbols, coin and particle paths, turn times,
    // lamps), so that no animation can change an outcome.
    RandomService random;
    RandomService presentation;
    // Seeds both streams: the presentation's from the same number, mixed apart.
    void SeedRandom(std::uint64_t seed);
    static std::uint64_t PresentationSeed(std::uint64_t seed);
    LogService log;
    SoundService sound;
    InputState input;
    AdService ads;
    HttpService http{*this};  // web requests; offline until a transport is set
    PickerService picker;     // the gallery picker
    DeviceService device;     // this installation's identifier
    SettingsStore& settings() const { return *settings_; }
    // The game history's storage; nullptr (the default) keeps no history, as in simulation.
    RoundStore* rounds() const { return rounds_.get(); }
    void UseRoundStore(std::unique_ptr<RoundStore> store) { rounds_ = std::move(store); }

    // ---- application -----------------------------------------------------------------------
    int targetFrameRate = 60;
    int vSyncCount = 1;
    bool quitRequested = false;
    // True while the application is in the background. SetApplicationPause changes it and tells
    // every active object of the scene ("OnApplicationPause" with the new state); setting the
    // state it already has does nothing.
    bool applicationPaused = false;
    void SetApplicationPause(bool paused);
    int screenWidth = 1280;
    int screenHeight = 720;
    // How the player asked the game to move (the settings panel sets them): quick spin halves
    // every wait and roll step of a spin; reduced motion means no screen shake, a tenth of the
    // coins and particles, and nothing flashing more than three times a second.
    struct Motion {
        bool quickSpin = false;
        bool reducedMotion = false;
        // Seconds of a spin's wait or step: halved under quick spin.
        double SpinTime(double seconds) const { return quickSpin ? seconds / 2 : seconds; }
    };
    Motion motion;

    // Headless records; off for speed in simulation.
    bool recording = true;
    std::vector<TriggerRecord> triggers;
    void RecordTrigger(const std::string& object, const std::string& trigger);

private:
    void RunEventsUntil(std::int64_t limitUs);
    void OneFrame(std::int64_t dtUs);
    void SwitchPendingScene();

    std::uint64_t serial_;
    SettingsStore* settings_;
    std::unique_ptr<RoundStore> rounds_;
    Engine* previous_;
    std::int64_t nowUs_ = 0;
    bool wallClockSet_ = false;
    std::int64_t wallClockAt_ = 0;    // the wall clock set, in seconds ...
    std::int64_t wallClockSetUs_ = 0;  // ... at this game time
    std::int64_t lastFrameUs_ = 0;
    double deltaTime_ = 0;
    std::uint64_t frameCount_ = 0;
    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
};

// Short-hands for game code.
inline double Now() { return Engine::Current().time(); }
inline RandomService& Random() { return Engine::Current().random; }
inline RandomService& PresentationRandom() { return Engine::Current().presentation; }
inline SettingsStore& Settings() { return Engine::Current().settings(); }
inline LogService& Log() { return Engine::Current().log; }

}  // namespace platform
