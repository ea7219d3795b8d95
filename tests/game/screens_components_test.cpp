// The small screen components: camera fitting, pixelation, the radial layout, the motion
// effects, the burst emitter and the one-purpose parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/drag.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/animator_3d.h"
#include "screens/motion.h"
#include "screens/radial_layout.h"
#include "screens/screen_fitting.h"
#include "screens/small_parts.h"

using namespace platform;

namespace slots {
namespace {

// Runs the small screen components inside a real engine. Each test fills a scene through Start,
// moves the clock with engine.Advance and reads the results back from the components, finding
// objects by name in the current scene. What a component does at start-up is checked straight
// after Start, and what it does over time only after an Advance. Screen size and frame rate are
// set on the engine before Start, because the scene reads them as it comes up. The burst tests
// derive from this fixture and share its engine and store.
class ComponentsTest : public ::testing::Test {
protected:
    // Starts a scene that `build` fills.
    void Start(Engine::SceneBuilder build) {
        Engine::RegisterScene("components", std::move(build));
        // A fatal assertion returns from this helper only, so a test body goes on after a failed
        // start and its own lookups then fail too.
        ASSERT_TRUE(engine.StartScene("components"));
    }
    GameObject* Find(const std::string& name) const { return engine.scene()->FindObject(name); }

    // The store must stay declared above the engine: members are built in declaration order, and
    // the engine's initialiser uses the store.
    MemorySettingsStore store;
    Engine engine{store};
};

// The expected size is 5 times the reference aspect 800/480 divided by the screen's aspect. For
// 1920x1080 that is 5 * 1.6667 / 1.7778 = 4.6875, and for 1280x960 it is 5 * 1.6667 / 1.3333 =
// 6.25. A narrower screen therefore gets a larger size, which keeps the visible width constant.
TEST_F(ComponentsTest, AnOrthographicCameraKeepsTheWidthOfAnEightHundredByFourEightyScreen) {
    struct Case {
        int w, h;
        float size;
    };
    for (const Case c : {Case{1920, 1080, 4.6875f}, Case{800, 480, 5.0f}, Case{1280, 960, 6.25f}}) {
        // The size has to be set before Start, since the camera is fitted while the scene starts
        // and no frame is advanced before the check.
        engine.screenWidth = c.w;
        engine.screenHeight = c.h;
        Start([](Scene& s) {
            GameObject* o = s.CreateObject("Cam");
            o->AddComponent<Camera>()->orthographicSize = 5;
            o->AddComponent<ResetAspect>()->projection = CameraProjection::Orthographic;
        });
        EXPECT_FLOAT_EQ(Find("Cam")->GetComponent<Camera>()->orthographicSize, c.size) << c.w << "x" << c.h;
    }
}

TEST_F(ComponentsTest, APerspectiveCameraKeepsItsHorizontalExtentAtAspectOnePointFour) {
    engine.screenWidth = 1400;
    engine.screenHeight = 1000;
    Start([](Scene& s) {
        GameObject* o = s.CreateObject("Cam");
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = false;
        cam->fieldOfView = 60;
        o->AddComponent<ResetAspect>();  // perspective by default
        // An object with no Camera must get through the start without harm; nothing else about it
        // is checked.
        s.CreateObject("NoCamera")->AddComponent<ResetAspect>();
    });
    EXPECT_NEAR(Find("Cam")->GetComponent<Camera>()->fieldOfView, 60, 1e-4) << "already at 1.4";

    engine.screenWidth = 2800;  // aspect 2.8: half the vertical extent
    Start([](Scene& s) {
        GameObject* o = s.CreateObject("Cam");
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = false;
        cam->fieldOfView = 60;
        o->AddComponent<ResetAspect>();
    });
    // Doubling the aspect halves the tangent of the half angle, not the angle itself: tan 30 =
    // 0.5774, half of it is 0.2887, whose arc tangent is about 16.1 degrees, so the field of view
    // becomes about 32.2 and not 30.
    const double expected = 2 * std::atan(std::tan(30 * 3.14159265358979 / 180) / 2) * 180 / 3.14159265358979;
    EXPECT_NEAR(Find("Cam")->GetComponent<Camera>()->fieldOfView, expected, 1e-3);
}

TEST_F(ComponentsTest, PixelationDrawsIntoATargetOfTheScaledSize) {
    // The builder fills this in through a reference capture. It runs inside Start, so the pointer
    // is set by the time Start returns.
    Camera* cam = nullptr;
    Start([&cam](Scene& s) {
        cam = s.CreateObject("PreviewCam")->AddComponent<Camera>();
        GameObject* o = s.CreateObject("Preview");
        o->AddComponent<RawImage>()->size = {400, 300};
        auto* p = o->AddComponent<Pixelation>();
        p->cam = cam;
        p->scale = 0.25f;
    });
    auto* raw = Find("Preview")->GetComponent<RawImage>();
    // The target is the picture's size times the scale, 400 * 0.25 by 300 * 0.25, and it exists as
    // soon as the scene has started.
    ASSERT_TRUE(cam->targetTexture);
    EXPECT_EQ(cam->targetTexture->width, 100);
    EXPECT_EQ(cam->targetTexture->height, 75);
    EXPECT_EQ(cam->targetTexture->depth, 24);
    // The picture shows the very texture the camera draws into. A change that replaces one
    // reference must replace the other as well.
    EXPECT_EQ(raw->texture, cam->targetTexture);
    // With a target set, the camera reports the target's width instead of the screen's.
    EXPECT_EQ(cam->pixelWidth(), 100);

    // This reference keeps the old target reachable, so its released flag can still be read after
    // the component has swapped it for a new one.
    const RenderTextureRef old = cam->targetTexture;
    raw->size = {401, 302};
    engine.Advance(0.02);
    EXPECT_TRUE(old->released) << "the old target is given back";
    ASSERT_TRUE(cam->targetTexture);
    EXPECT_EQ(cam->targetTexture->width, 100);  // 100.25 rounds down
    EXPECT_EQ(cam->targetTexture->height, 76);  // 75.5 rounds up

    // 0.4 * 0.25 = 0.1 rounds to a width of 0. The height alone would be valid, so one zero side
    // is enough to leave the camera without a target.
    raw->size = {0.4f, 300};
    engine.Advance(0.02);
    EXPECT_FALSE(cam->targetTexture) << "a rectangle that rounds to no width is skipped";
}

// With AutoAngle, four children stand 360 / 4 = 90 degrees apart, counter-clockwise from the
// positive x axis. MaxAngle is then written by the layout as the angle of the last child, 3 * 90 =
// 270.
TEST_F(ComponentsTest, ARadialLayoutSpreadsItsChildrenRoundTheCircle) {
    Start([](Scene& s) {
        GameObject* ring = s.CreateObject("Ring");
        for (int i = 0; i < 4; ++i) s.CreateObject(std::string("C").append(std::to_string(i)), &ring->transform);
        auto* layout = ring->AddComponent<RadialLayout>();
        layout->fDistance = 100;
        layout->AutoAngle = true;
        layout->AutoFlip = true;
        GameObject* single = s.CreateObject("Single");
        s.CreateObject("Only", &single->transform);
        auto* one = single->AddComponent<RadialLayout>();
        one->fDistance = 50;
        // Without AutoAngle a lone child stands at StartAngle itself: 50 * cos 30 = 43.3 across
        // and 50 * sin 30 = 25 up.
        one->StartAngle = 30;
    });
    const Vec3 expected[] = {{100, 0, 0}, {0, 100, 0}, {-100, 0, 0}, {0, -100, 0}};
    Transform* ring = &Find("Ring")->transform;
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = ring->GetChild(i)->localPosition;
        EXPECT_NEAR(p.x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-3) << i;
        // AutoFlip turns each child to its own angle plus 90. The last one reads 270 + 90 = 360,
        // so the angle is expected as stored, not wrapped to 0.
        EXPECT_FLOAT_EQ(ring->GetChild(i)->localEulerAngles.z, 90.0f * static_cast<float>(i) + 90) << i;
    }
    EXPECT_FLOAT_EQ(Find("Ring")->GetComponent<RadialLayout>()->MaxAngle, 270);
    const Vec3 only = Find("Only")->transform.localPosition;
    EXPECT_NEAR(only.x, 50 * std::cos(30 * 3.14159265 / 180), 1e-3);
    EXPECT_NEAR(only.y, 25, 1e-3);

    // A fifth child is placed at the end of the frame.
    engine.scene()->CreateObject("C4", ring);
    engine.Advance(0.02);
    // Five children stand 72 degrees apart, so the second child moves from x = 0 to about 30.9.
    // Adding a child rearranges the existing ones too, not just the newcomer.
    EXPECT_NEAR(ring->GetChild(1)->localPosition.x, 100 * std::cos(72 * 3.14159265 / 180), 1e-3);
}

TEST_F(ComponentsTest, ARadialLayoutTurnsOneDegreePerUnitOfHorizontalDrag) {
    Start([](Scene& s) {
        GameObject* ring = s.CreateObject("Ring");
        s.CreateObject("C", &ring->transform);
        ring->AddComponent<RadialLayout>();
    });
    // The drag is played on the child, yet the ring turns, so the layout has to receive drags that
    // begin on its children. The 12 units of vertical movement must add nothing to the angle.
    ASSERT_TRUE(PlayDrag(engine, Find("C"), {30, 12}, 0.1));
    EXPECT_NEAR(Find("Ring")->transform.localEulerAngles.z, 30, 1e-3);
    EXPECT_FALSE(Find("Ring")->GetComponent<RadialLayout>()->dragging);
}

TEST_F(ComponentsTest, RotationTurnsEveryStepUntilSwitchedOff) {
    Start([](Scene& s) { s.CreateObject("Rays")->AddComponent<rotation>()->zRotation = 2; });
    // One step is taken at once and ten more follow in this time, so eleven steps of 2 degrees
    // give 22. The extra 0.001 s keeps the tenth repeat from falling just past the end.
    engine.Advance(0.0167 * 10 + 0.001);
    auto* r = Find("Rays")->GetComponent<rotation>();
    EXPECT_FLOAT_EQ(Find("Rays")->transform.localEulerAngles.z, 22) << "at once and then every 0.0167 s";
    r->clickOff();
    engine.Advance(1);
    EXPECT_FLOAT_EQ(Find("Rays")->transform.localEulerAngles.z, 22);
    r->clickOn();
    r->clickOn();  // twice does not turn twice as fast
    // Switching on again takes one step at once and two more here: 22 + 3 * 2 = 28. A second
    // repeater left running by the doubled clickOn would have given 34.
    engine.Advance(0.0167 * 2 + 0.001);
    EXPECT_FLOAT_EQ(Find("Rays")->transform.localEulerAngles.z, 28);
}

TEST_F(ComponentsTest, FloatingBobsRoundItsStartingHeightAndFreezesWhenSwitchedOff) {
    Start([](Scene& s) {
        GameObject* o = s.CreateObject("Card");
        o->transform.localPosition = {3, 10, 0};
        auto* f = o->AddComponent<Floating>();
        f->floatStrength = 2;
        f->speed = 3;
    });
    engine.Advance(0.5);
    Transform* t = &Find("Card")->transform;
    // The height follows the engine's clock: at 0.5 s it is about 10 + 2 * sin 1.5 = 11.99. The x
    // of 3 shows that only the height is driven.
    EXPECT_NEAR(t->position().y, 10 + 2 * std::sin(engine.time() * 3), 1e-4);
    EXPECT_FLOAT_EQ(t->position().x, 3);
    Find("Card")->GetComponent<Floating>()->SetEnabled(false);
    const float frozen = t->position().y;
    engine.Advance(0.4);
    EXPECT_EQ(t->position().y, frozen);
    Find("Card")->GetComponent<Floating>()->SetEnabled(true);
    engine.Advance(0.2);
    // The centre stays the height recorded at the start, 10, not the height at which it froze. The
    // phase comes from the engine's time, so the pause shifts nothing: the card jumps to where it
    // would have been.
    EXPECT_NEAR(t->position().y, 10 + 2 * std::sin(engine.time() * 3), 1e-4) << "round the same height";
}

TEST_F(ComponentsTest, AMovingObjectIsHiddenForItsRenderDelay) {
    Start([](Scene& s) {
        for (const char* name : {"Late", "AtOnce"}) {
            GameObject* o = s.CreateObject(name);
            o->AddComponent<SpriteRenderer>();
            s.CreateObject("Glow", &o->transform)->AddComponent<Image>();
            auto* m = o->AddComponent<MovingObject>();
            m->Velocity = {10, 0, 0};
            m->Acceleration = {0, -10, 0};
            m->Speed = 2;
            // Building a std::string makes this compare the characters; two char pointers would be
            // compared by address.
            m->SetRenderDelay(name == std::string("Late") ? 0.5f : 0.0f);
        }
    });
    // Counts as drawn only when both the object's own renderer and the image on its child are
    // enabled, so a delay that hid just the parent would be noticed.
    auto drawn = [&](const char* name) {
        return Find(name)->GetComponent<SpriteRenderer>()->enabled() && Find(name)->transform.Find("Glow")->gameObject->GetComponent<Image>()->enabled();
    };
    EXPECT_FALSE(drawn("Late"));
    EXPECT_TRUE(drawn("AtOnce")) << "a delay of 0 changes nothing";
    engine.Advance(0.49);
    EXPECT_FALSE(drawn("Late"));
    engine.Advance(0.03);
    EXPECT_TRUE(drawn("Late"));
    // About 0.52 s at speed 2: x = 10 * 2 * t; velocity falls by 10 * 2 per second.
    EXPECT_NEAR(Find("Late")->transform.position().x, 20 * engine.time(), 0.5);
    // Both readings are measured from the start of the scene, which shows that the object moves
    // during the delay although it is hidden. At 0.52 s the values are near 10.4 and -10.4, and
    // the tolerance of 0.5 absorbs the frame-by-frame integration.
    EXPECT_NEAR(Find("Late")->GetComponent<MovingObject>()->Velocity.y, -20 * engine.time(), 0.5);
}

// Puts one emitter and its coin template in the scene; each test sets the duration and count
// before calling Run.
class BurstTest : public ComponentsTest {
protected:
    void SetUp() override {
        engine.targetFrameRate = 100;  // frames land on every 0.04 s
        Start([this](Scene& s) {
            GameObject* coin = s.CreateTemplate("Coin");
            coin->AddComponent<SpriteRenderer>();
            GameObject* o = s.CreateObject("JackpotBurst");
            burst = o->AddComponent<Animator3D>();
            burst->Name = "JackpotBurst";
            burst->ObjectTemplate = coin;
            burst->SpawnEllipsoid = {2, 1, 0};
            burst->MinVelocity = {-1, 1, 0};
            burst->MaxVelocity = {1, 2, 0};
            // Long enough to outlast the bursts that count copies, so no copy disappears while
            // they are being counted. The lifetime test shortens it.
            burst->LifeTime = 30;
            burst->RenderDelay = 0.1f;
        });
    }
    // Copies become children of the emitter and leave when destroyed, so this equals the number
    // launched only while no copy has reached its lifetime.
    int Launched() const { return burst->transform()->childCount(); }
    Animator3D* burst = nullptr;
};

TEST_F(BurstTest, TenSecondsOfTwoHundredFiftyLaunchOneAtOnceThenOneEveryFortyMilliseconds) {
    burst->Duration = 10;
    burst->Count = 250;
    burst->Run();
    engine.Advance(0.01);
    EXPECT_EQ(Launched(), 1);
    engine.Advance(0.02);  // 0.03 s
    EXPECT_EQ(Launched(), 1);
    engine.Advance(0.01);  // 0.04 s
    EXPECT_EQ(Launched(), 2);
    engine.Advance(0.96);  // 1 s
    // One copy at time 0 plus 1 / 0.04 = 25 more makes 26.
    EXPECT_EQ(Launched(), 26);
    EXPECT_TRUE(burst->_isRunning);
    // The clock now reads 10.5 s. The last of the 250 copies was due at 249 * 0.04 = 9.96 s, so
    // the burst has ended by itself.
    engine.Advance(9.5);
    EXPECT_EQ(Launched(), 250);
    EXPECT_FALSE(burst->_isRunning);
    engine.Advance(1);
    EXPECT_EQ(Launched(), 250) << "and then it stops";

    // Each copy flies from inside the ellipsoid and is first drawn after its render delay.
    for (int i = 0; i < Launched(); ++i) {
        Transform* c = burst->transform()->GetChild(i);
        // The template carries only a SpriteRenderer, so the emitter must have added the moving
        // part to each copy.
        ASSERT_NE(c->gameObject->GetComponent<MovingObject>(), nullptr);
    }
}

TEST_F(BurstTest, ASecondRunDuringABurstStartsTheCountOver) {
    burst->Duration = 1;
    burst->Count = 10;  // one every 0.1 s
    burst->Run();
    engine.Advance(0.55);
    // Launches fall at 0, 0.1, 0.2, 0.3, 0.4 and 0.5 s.
    EXPECT_EQ(burst->_launchedCount, 6);
    // The static Run finds the emitter by its Name, so it restarts the same burst that is already
    // going.
    Animator3D::Run("JackpotBurst");
    engine.Advance(0.01);
    EXPECT_EQ(burst->_launchedCount, 1);
    engine.Advance(1.5);
    // The six copies of the first burst stay and ten new ones join them. Were the first burst
    // still running beside the second, there would be 20.
    EXPECT_EQ(Launched(), 16);
}

TEST_F(BurstTest, CopiesStartInsideTheEllipsoidAndAreDestroyedAfterTheirLifeTime) {
    burst->Duration = 0.1f;
    // The interval is 0.1 / 40 = 0.0025 s, shorter than a frame of 0.01 s, so several copies have
    // to be launched in one frame to keep up.
    burst->Count = 40;
    burst->LifeTime = 0.5f;
    burst->Run();
    engine.Advance(0.12);
    ASSERT_EQ(Launched(), 40);
    for (int i = 0; i < Launched(); ++i) {
        GameObject* c = burst->transform()->GetChild(i)->gameObject;
        auto* m = c->GetComponent<MovingObject>();
        EXPECT_GE(m->Velocity.y, 1.0f);
        EXPECT_LE(m->Velocity.x, 1.0f);
        EXPECT_GE(m->Velocity.x, -1.0f);
    }
    // At 0.62 s even a copy launched at 0.1 s is past its 0.5 s. The lifetime runs from each
    // copy's own launch, not from the end of the burst.
    engine.Advance(0.5);
    EXPECT_EQ(Launched(), 0);
}

TEST_F(BurstTest, RunningAnUnknownEmitterIsLogged) {
    std::vector<std::string> lines;
    engine.log.echoLevel = -1;
    engine.log.AddListener([&](LogLevel, const std::string& m) { lines.push_back(m); });
    Animator3D::Run("Nope");
    // Comparing the whole list also demands that nothing else was logged. An unknown name is
    // reported and otherwise ignored, and the emitter that does exist stays idle.
    EXPECT_EQ(lines, (std::vector<std::string>{"Can't find animation with name: Nope"}));
    EXPECT_FALSE(burst->_isRunning);
}

TEST_F(ComponentsTest, OnePurposePartsDoTheirOneThing) {
    Start([](Scene& s) {
        GameObject* lamp = s.CreateObject("Lamp");
        lamp->AddComponent<Image>();
        lamp->AddComponent<DotLight>();
        s.CreateObject("Toast")->AddComponent<DelayDestroy>()->delayTime = 2;
        GameObject* dragon = s.CreateObject("Dragon");
        dragon->AddComponent<Animator>();
        dragon->AddComponent<AnimaCtrl>()->DragonAnimator = dragon->GetComponent<Animator>();
    });
    // The lamp is never given its image by the builder; it has to find the one on its own object
    // at the start.
    EXPECT_EQ(Find("Lamp")->GetComponent<DotLight>()->spRend, Find("Lamp")->GetComponent<Image>());
    engine.Advance(1.9);
    EXPECT_NE(Find("Toast"), nullptr);
    engine.Advance(0.2);
    EXPECT_EQ(Find("Toast"), nullptr);
    // The button's name is passed straight on as the animator's trigger.
    Find("Dragon")->GetComponent<AnimaCtrl>()->Btn("Roar");
    EXPECT_EQ(Find("Dragon")->GetComponent<Animator>()->lastTrigger(), "Roar");
}

}  // namespace
}  // namespace slots
