/*
 * Runs the game's window inside a test by queueing SDL events and stepping the app in frames of
 * 1/60 s. The environment is prepared first, then Open builds the app that the other helpers work
 * on. A control's name is turned into a window point through the drawer's hit targets, so clicks
 * depend on what was last drawn. Captured frames can be saved and compared by the pixel functions
 * at the end.
 */
#include "window_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "platform/ui.h"
#include "xvfb.h"
#include "screens/scene_find.h"

namespace slots::desktop::test {

using namespace platform;

void WindowTest::SetUp() {
    std::string why;
    // A machine without Xvfb skips the test, while an Xvfb that is found but does not start fails
    // it. Skipping leaves SetUp here, with dataDir still empty.
    if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(UseVirtualDisplay(&why)) << why;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    options.renderer = "software";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep tests running side by side out of each other's data;
    // leftovers under the same name are removed before use.
    dataDir = std::filesystem::temp_directory_path() /
              ("slots-desktop-" + std::to_string(getpid()) + "-" + info->name());
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    setenv("SLOTS_DATA_DIR", dataDir.c_str(), 1);
    std::filesystem::create_directories(SLOTS_SCREENSHOT_DIR);
}

void WindowTest::TearDown() {
    // The app goes first, so that it is gone before its data directory is deleted. The error code
    // overload keeps a failed deletion from throwing.
    app.reset();
    std::error_code ec;
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
}

void WindowTest::Open(const std::string& scene, bool server) {
    // Works on a copy, so what a test set in options survives, except for the scene, offline and
    // seed fields replaced here.
    Options o = options;
    o.scene = scene;
    o.offline = !server;
    o.seed = 7;
    app = std::make_unique<App>(o);
    std::string error;
    ASSERT_TRUE(app->Open(&error)) << error;
    ASSERT_TRUE(app->StartFirstScene(&error)) << error;
    Play(0.1);
}

void WindowTest::Play(double seconds) {
    // Rounds to the nearest frame: 0.1 s gives 6 frames, and less than half a frame gives none.
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) app->Step(1.0 / 60);
}

// The condition is checked before each step, so one that already holds costs no frame; the check
// after the loop covers the last step.
bool WindowTest::PlayUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        app->Step(1.0 / 60);
    }
    return done();
}

bool WindowTest::PlayUntilAnswered(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        // Nothing in this loop paces frames by the clock, so without the wait all the frames could
        // be used up before a reply arrives. It waits only while a request is in flight.
        if (app->engine().http.InFlight() > 0) app->engine().http.WaitForActivity(5);
        app->Step(1.0 / 60);
    }
    return done();
}

void WindowTest::Drag(SDL_Point from, SDL_Point to, int steps) {
    PushMouse(SDL_MOUSEBUTTONDOWN, from);
    app->Step(1.0 / 60);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last move land exactly on the target: from x 100
        // to 200 in 4 steps gives 125, 150, 175, 200.
        PushMouse(SDL_MOUSEMOTION, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        app->Step(1.0 / 60);
    }
    PushMouse(SDL_MOUSEBUTTONUP, to);
    app->Step(1.0 / 60);
}

GameObject* WindowTest::Object(const std::string& name) {
    GameObject* o = app->engine().scene()->FindObject(name);
    if (!o) ADD_FAILURE() << "no object " << name;
    return o;
}

SurfaceRect WindowTest::RectOf(const std::string& name) {
    const GameObject* o = app->engine().scene()->FindObject(name);
    for (const HitTarget& h : app->drawer().hitTargets())
        if (o && h.object.get() == o) return h.rect;
    ADD_FAILURE() << name << " was not drawn";
    return {};
}

void WindowTest::ForceResult(std::vector<int> symbols) { Machine().forcedResult = std::move(symbols); }

void WindowTest::SpinAndSettle() {
    // Read before the click, because the machine may still report that it takes input just after
    // it. Waiting for the count to rise as well keeps the wait from ending before the spin has
    // begun.
    const int spins = Machine().totalSpin;
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return Machine().totalSpin > spins && Machine().isInput; }, 10)) << "the spin did not end";
}

SDL_Point WindowTest::PointOf(const std::string& name) {
    // Where a player would put the mouse: the control's centre, or else the point of it
    // nearest the centre that nothing drawn above it covers.
    const GameObject* obj = app->engine().scene()->FindObject(name);
    EXPECT_NE(obj, nullptr) << "no object " << name;
    if (!obj) return {-1, -1};
    const auto& hits = app->drawer().hitTargets();
    // A point counts when the topmost target there is the object itself or a descendant, found by
    // climbing the parents. A label lying on its own button therefore does not cover the button.
    auto reaches = [&](Vec2 at) {
        for (const Transform* t = PointerInput::TopmostAt(at, hits) ? &PointerInput::TopmostAt(at, hits)->transform : nullptr; t;
             t = t->parent())
            if (t->gameObject == obj) return true;
        return false;
    };
    const Vec2 centre = app->drawer().SurfacePointOf(*obj);
    std::optional<Vec2> best;
    if (reaches(centre)) best = centre;
    // With the centre covered, tries a grid at tenths of each of the object's targets, row by row
    // from the top left, and takes the first point that reaches. A 200 x 100 target is first tried
    // 20 across and 10 down.
    for (const HitTarget& h : hits) {
        if (best || h.object.get() != obj) continue;
        for (float fy = 0.1f; fy < 1 && !best; fy += 0.1f)
            for (float fx = 0.1f; fx < 1 && !best; fx += 0.1f)
                if (const Vec2 at{h.rect.x + h.rect.w * fx, h.rect.y + h.rect.h * fy}; reaches(at)) best = at;
    }
    if (!best)
        for (const HitTarget& h : hits)
            if (h.object.get() && true)
                std::printf("hit %s rect %.0f %.0f %.0f %.0f clip %.0f %.0f %.0f %.0f centre %.0f %.0f\n", obj->transform.Path().c_str(), h.rect.x,
                            h.rect.y, h.rect.w, h.rect.h, h.clip.x, h.clip.y, h.clip.w, h.clip.h, centre.x, centre.y);
    EXPECT_TRUE(best) << name << " is covered by something drawn above it: "
                      << (PointerInput::TopmostAt(centre, hits) ? PointerInput::TopmostAt(centre, hits)->transform.Path() : "");
    return app->WindowPointOfSurface(best.value_or(centre));
}

// Only queues the event; the app sees it at the next Step, which the caller must run.
void WindowTest::PushMouse(Uint32 type, SDL_Point at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(app->window());
        e.motion.x = at.x;
        e.motion.y = at.y;
        // Moves report the left button as held, as they would during a drag.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = SDL_GetWindowID(app->window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = at.x;
        e.button.y = at.y;
    }
    SDL_PushEvent(&e);
}

void WindowTest::Press(const std::string& name) {
    PushMouse(SDL_MOUSEBUTTONDOWN, PointOf(name));
    app->Step(1.0 / 60);
}

// The point is looked up again after the press's frame, so the release follows a control that
// moved in between.
void WindowTest::Release(const std::string& name) {
    PushMouse(SDL_MOUSEBUTTONUP, PointOf(name));
    app->Step(1.0 / 60);
}

void WindowTest::Click(const std::string& name) {
    Press(name);
    Release(name);
}

void WindowTest::Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(app->window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    app->Step(1.0 / 60);
}

Picture WindowTest::Shot(const std::string& name) {
    Picture p = app->Capture();
    const std::string png = EncodePng(p);
    std::ofstream(std::string(SLOTS_SCREENSHOT_DIR) + "/" + name + ".png", std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    return p;
}

SlotMachine& WindowTest::Machine() {
    EXPECT_NE(FindInScene<SlotMachine>(), nullptr);
    return *FindInScene<SlotMachine>();
}

// A missing object and an object without a Text both fail the test, so the empty string returned
// then cannot pass for an empty label.
std::string WindowTest::LabelText(const std::string& name) {
    GameObject* o = app->engine().scene()->FindObject(name);
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    EXPECT_NE(t, nullptr) << "no label " << name;
    return t ? t->text : "";
}

namespace {
// The region's pixels within the picture.
template <class F>
void EachPixel(const Picture& p, const SurfaceRect& r, F&& f) {
    // Clamps to the picture and drops fractions; right and bottom are exclusive. An x of 10.6 with
    // width 20.2 covers columns 10 to 29, and a region outside the picture visits nothing.
    const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    const int x1 = std::min(p.width, static_cast<int>(r.x + r.w)), y1 = std::min(p.height, static_cast<int>(r.y + r.h));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) f(x, y);
}
}  // namespace

int DistinctColours(const Picture& p, const SurfaceRect& region) {
    std::set<std::uint32_t> colours;
    EachPixel(p, region, [&](int x, int y) {
        const std::uint8_t* c = p.At(x, y);
        colours.insert(static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2]);
    });
    return static_cast<int>(colours.size());
}

double MeanDifference(const Picture& a, const Picture& b, const SurfaceRect& region) {
    // Pictures of different sizes count as wholly different, which also keeps the loop from
    // reading beyond the smaller one.
    if (a.width != b.width || a.height != b.height) return 255;
    double sum = 0;
    long n = 0;
    EachPixel(a, region, [&](int x, int y) {
        for (int k = 0; k < 3; ++k) sum += std::abs(static_cast<int>(a.At(x, y)[k]) - static_cast<int>(b.At(x, y)[k]));
        // Counts channels, not pixels: if one of two pixels differs by 30 in red alone, the mean
        // is 30 / 6 = 5.
        n += 3;
    });
    return n ? sum / static_cast<double>(n) : 0;
}

}  // namespace slots::desktop::test
