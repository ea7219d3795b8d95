/*
 * Keeps a game's clock in whole microseconds and drives its scene from it. Advance steps through
 * frames and has RunEventsUntil run the scene's due events between them, while AdvanceByEvents
 * hops from one event time to the next; both use OneFrame, which runs the scene's frame and then
 * any switch requested through LoadScene. Scene builders sit in one process-wide registry behind a
 * mutex, but the current engine is kept per thread. Each engine saves the one before it and
 * restores it on destruction, so engines on a thread must be destroyed in reverse order of
 * creation.
 */
#include "platform/engine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {
thread_local Engine* current = nullptr;
std::atomic<std::uint64_t> engineCount{0};

std::mutex registryMutex;
std::map<std::string, Engine::SceneBuilder>& Registry() {
    static std::map<std::string, Engine::SceneBuilder> r;
    return r;
}

// More events than this at one instant means a routine waits 0 s in a loop: stop the instant
// rather than hang the game.
constexpr int kMaxEventsPerInstant = 200000;
}  // namespace

std::int64_t Engine::WallClock() const {
    // Whole seconds of game time since the clock was set are added: set to 1000 at game time 5 s,
    // it reads 1002 at 7.5 s.
    if (wallClockSet_) return wallClockAt_ + (nowUs_ - wallClockSetUs_) / 1'000'000;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Engine::SetWallClock(std::int64_t secondsSince1970) {
    wallClockSet_ = true;
    wallClockAt_ = secondsSince1970;
    wallClockSetUs_ = nowUs_;
}

std::uint64_t Engine::PresentationSeed(std::uint64_t seed) {
    // One step of splitmix64: a different, well-mixed number for every seed.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

void Engine::SeedRandom(std::uint64_t seed) {
    random.Seed(seed);
    presentation.Seed(PresentationSeed(seed));
}

Engine::Engine(SettingsStore& settings, std::uint64_t seed)
    : random(seed), presentation(PresentationSeed(seed)), serial_(++engineCount), settings_(&settings), previous_(current) {
    current = this;
}

Engine::~Engine() {
    // The scene goes while this engine is still the current one, so teardown code that calls
    // Engine::Current() reaches the right engine.
    scene_.reset();
    current = previous_;
}

Engine& Engine::Current() {
    if (!current) throw std::logic_error("no engine context on this thread");
    return *current;
}

bool Engine::HasCurrent() { return current != nullptr; }

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    std::lock_guard lock(registryMutex);
    Registry()[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) {
    std::lock_guard lock(registryMutex);
    return Registry().count(name) > 0;
}

bool Engine::StartScene(const std::string& name) {
    SceneBuilder builder;
    {
        std::lock_guard lock(registryMutex);
        auto it = Registry().find(name);
        if (it == Registry().end()) return false;
        // Copied out so that it runs after the lock is released; a builder that calls
        // RegisterScene or HasScene would otherwise lock the same mutex twice.
        builder = it->second;
    }
    scene_.reset();
    scene_ = std::make_unique<Scene>(this, name);
    scene_->BeginBuild();
    builder(*scene_);
    scene_->EndBuild();
    return true;
}

void Engine::SetApplicationPause(bool paused) {
    if (applicationPaused == paused) return;
    applicationPaused = paused;
    if (!scene_) return;
    // Collect first: a receiver may create or destroy objects.
    std::vector<Ref<GameObject>> objs;
    std::vector<const GameObject*> stack;
    // Pushed in reverse so that the stack pops roots, and below them children, in their own order,
    // parents first. An inactive object drops its whole subtree.
    for (auto it = scene_->roots().rbegin(); it != scene_->roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        objs.emplace_back(const_cast<GameObject*>(o));
        for (int i = o->transform.childCount() - 1; i >= 0; --i) stack.push_back(o->transform.GetChild(i)->gameObject);
    }
    for (auto& r : objs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy()) o->SendMessage("OnApplicationPause", paused);
    scene_->FlushDestroys();
}

void Engine::RecordTrigger(const std::string& object, const std::string& trigger) {
    if (recording) triggers.push_back({object, trigger, time()});
}

void Engine::RunEventsUntil(std::int64_t limitUs) {
    int atInstant = 0;
    std::int64_t instant = -1;
    while (scene_) {
        const std::int64_t next = scene_->NextEvent();
        if (next > limitUs) break;
        // An overdue event runs at the present time; the clock never steps back to it.
        if (next > nowUs_) nowUs_ = next;
        if (nowUs_ != instant) {
            instant = nowUs_;
            atInstant = 0;
        }
        // The extra 1 makes a pass that reports no events count too, so the limit still ends a
        // loop that makes no progress.
        atInstant += scene_->RunDue() + 1;
        if (atInstant > kMaxEventsPerInstant) {
            log.Error("too many events at one instant; moving on to the next frame");
            break;
        }
    }
}

void Engine::OneFrame(std::int64_t dtUs) {
    deltaTime_ = static_cast<double>(dtUs) / 1e6;
    lastFrameUs_ = nowUs_;
    ++frameCount_;
    input.BeginFrame();
    if (scene_) scene_->Frame();
    SwitchPendingScene();
}

void Engine::SwitchPendingScene() {
    if (pendingScene_.empty()) return;
    // The request is taken out before the scene is built, so a LoadScene call made by the builder
    // is kept for the next frame instead of being wiped.
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    if (!StartScene(name)) log.Error("unknown scene: " + name);
}

void Engine::Advance(double seconds) {
    const std::int64_t frameUs = targetFrameRate > 0 ? std::llround(1e6 / targetFrameRate) : 16667;
    const std::int64_t target = nowUs_ + (seconds > 0 ? std::llround(seconds * 1e6) : 0);
    while (nowUs_ < target) {
        // A frame ends one frame length after the last one, cut short at the target: at 60 frames
        // per second, Advance(0.02) from 0 runs frames at 16667 and 20000 us, the second with a
        // delta of 3333. The nowUs_ + 1 keeps the loop moving when that time has already passed.
        const std::int64_t frameEnd = std::min(std::max(lastFrameUs_ + frameUs, nowUs_ + 1), target);
        RunEventsUntil(frameEnd);
        nowUs_ = frameEnd;
        OneFrame(frameEnd - lastFrameUs_);
    }
    // Events due exactly at the end belong to this advance.
    RunEventsUntil(target);
}

void Engine::AdvanceByEvents(double seconds) {
    const std::int64_t target = nowUs_ + (seconds > 0 ? std::llround(seconds * 1e6) : 0);
    bool framedAtTarget = false;  // the last instant run was the target, and its frame ran
    while (scene_) {
        const std::int64_t next = scene_->NextEvent();
        if (next > target) {
            // The advance ends on a frame at the target (one frame for that instant, not two).
            if (!framedAtTarget) {
                nowUs_ = target;
                OneFrame(nowUs_ - lastFrameUs_);
            }
            return;
        }
        if (next > nowUs_) nowUs_ = next;
        scene_->RunDue();
        OneFrame(nowUs_ - lastFrameUs_);
        framedAtTarget = nowUs_ == target;
    }
    // Reached only when there is no scene: the clock jumps to the target and no frame runs for the
    // jump.
    nowUs_ = target;
}

}  // namespace platform
