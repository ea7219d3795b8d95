// The real window driven by mouse and keyboard events, read back through the engine.
#include <fstream>

#include "platform/engine.h"
#include "platform/input_field.h"
#include "platform/scroll.h"
#include "platform/ui.h"
#include "window_fixture.h"

namespace slots::desktop::test {

using namespace platform;

TEST_F(WindowTest, ClickingTheFirstMachineThenSpinChangesTheBalance) {
    Open("");
    Play(1);
    Click("LoadGame1");
    Play(0.5);
    ASSERT_EQ(app->engine().scene()->name(), "Game2");
    Play(0.5);
    // Read before the spin, since the last check compares against this text; an empty label would
    // make that comparison meaningless.
    const std::string before = LabelText("moneyLabel");
    ASSERT_FALSE(before.empty());
    Click("butSpin");
    // Waits up to 10 seconds for both conditions: the spin has been counted and the machine takes
    // input again. Waiting on the count alone could stop while the reels still turn.
    ASSERT_TRUE(PlayUntil([&] { return Machine().totalSpin == 1 && Machine().isInput; }, 10));
    Play(5);  // the balance counts up to a win
    EXPECT_NE(LabelText("moneyLabel"), before);
}

TEST_F(WindowTest, ReleasingOffTheButtonDoesNotSpin) {
    Open("Game");
    // The press and the release are pushed apart, with the pointer moved between them, because
    // Click would do both at the same point.
    PushMouse(SDL_MOUSEBUTTONDOWN, PointOf("butSpin"));
    Play(0.2);
    PushMouse(SDL_MOUSEMOTION, PointOf("BottomBar"));
    PushMouse(SDL_MOUSEBUTTONUP, PointOf("TopBar"));
    Play(2);
    EXPECT_EQ(Machine().totalSpin, 0);
    // A full click on the same button must still spin. This shows that the zero above came from
    // the release point and not from a button that was dead or left stuck by the abandoned press.
    Click("butSpin");
    Play(0.1);
    EXPECT_EQ(Machine().totalSpin, 1);
}

TEST_F(WindowTest, SpaceSpinsAndHeldTwoSecondsTurnsOnAuto) {
    Open("Game");
    Key(SDLK_SPACE, true);
    Key(SDLK_SPACE, false);
    ASSERT_TRUE(PlayUntil([&] { return Machine().isInput; }, 10));
    EXPECT_EQ(Machine().totalSpin, 1);
    EXPECT_FALSE(Machine().isAuto);

    Key(SDLK_SPACE, true);
    // The hold is checked on both sides of the two-second limit: 1.5 s is still too short, and the
    // 0.6 s below brings it to 2.1 s.
    Play(1.5);
    EXPECT_FALSE(Machine().isAuto);
    Play(0.6);
    EXPECT_TRUE(Machine().isAuto);
    Key(SDLK_SPACE, false);
    EXPECT_TRUE(Machine().isAuto) << "the release after a long press must not switch auto off";
    // With auto-spin on, Space works its control: a tap stops it.
    Key(SDLK_SPACE, true);
    Key(SDLK_SPACE, false);
    EXPECT_FALSE(Machine().isAuto);
}

TEST_F(WindowTest, EscapeInTheLobbyEndsTheGame) {
    Open("");
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The event carries the window's own ID, as a real key press would, so it is addressed to the
    // window under test.
    e.key.windowID = SDL_GetWindowID(app->window());
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    bool running = true;
    // Step returns false once the game wants to end. The loop stops at the first false and allows
    // three frames at most, so an ignored Escape fails the test instead of hanging it.
    for (int i = 0; i < 3 && running; ++i) running = app->Step(1.0 / 60);
    EXPECT_FALSE(running);
}

TEST_F(WindowTest, DraggingTheMachinePagesTurnsToTheNext) {
    Open("");
    Play(1);
    GameObject* pages = Object("Pages");
    ASSERT_TRUE(pages);
    const float start = pages->transform.localPosition.x;
    const SDL_Point from = PointOf("MachinePages");
    // Pulls 400 pixels to the left at constant height. After a second to settle, the pages must
    // lie more than 300 units left of where they started, so a page that springs back fails.
    Drag(from, {from.x - 400, from.y}, 6);
    Play(1);
    EXPECT_LT(pages->transform.localPosition.x, start - 300) << "the pages did not move to the next one";
    EXPECT_EQ(app->engine().scene()->name(), "Lobby") << "a drag must not click the page's control";
}

TEST_F(WindowTest, TypingGoesToTheClickedField) {
    Open("Game3", true);
    Click("butRank");
    ASSERT_TRUE(PlayUntilAnswered([&] { return Object("EditName")->activeInHierarchy(); }, 30));
    Play(0.5);
    Click("EditName");
    Play(0.5);
    auto* field = Object("textUpdate")->GetComponent<InputField>();
    ASSERT_TRUE(field);
    // Emptied first, so that the comparisons below see just what this test types.
    field->text.clear();
    Click("textUpdate");
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(app->window());
    // SDL's text event holds a fixed-size array, so the copy is bounded by its size. The trailing
    // space gives Backspace something to remove: "Bob " becomes "Bob".
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "Bob ");
    SDL_PushEvent(&e);
    app->Step(1.0 / 60);
    Key(SDLK_BACKSPACE, true);
    Key(SDLK_BACKSPACE, false);
    EXPECT_EQ(field->text, "Bob");
    // Space typed into the field is no spin, and Return lets the field go.
    Key(SDLK_RETURN, true);
    Key(SDLK_RETURN, false);
    // The event still holds "Bob ", so the same text is sent again after Return. A field that had
    // kept the keyboard would now read "BobBob ".
    e.type = SDL_TEXTINPUT;
    SDL_PushEvent(&e);
    app->Step(1.0 / 60);
    EXPECT_EQ(field->text, "Bob");
}

TEST_F(WindowTest, TheLogicalScreenKeepsItsProportionsInAnyWindow) {
    Open("Game");
    // A square window cannot be filled by a 16:9 picture, so bars are needed. The width sets the
    // scale: 1000 / 1280 = 0.78125, and 720 x 0.78125 = 562.5.
    SDL_SetWindowSize(app->window(), 1000, 1000);
    Play(0.2);
    ASSERT_EQ(app->outputWidth(), 1000);
    ASSERT_EQ(app->outputHeight(), 1000);
    // 1280 x 720 scaled to 1000 x 562.5, with bars above and below.
    const SDL_Point topLeft = app->WindowPointOfSurface({0, 0}), bottomRight = app->WindowPointOfSurface({1280, 720});
    EXPECT_EQ(topLeft.x, 0);
    // The bar is 218.75 pixels high, so the picture runs from 218.75 to 781.25. SDL_Point holds
    // whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(topLeft.y, (1000 - 562.5) / 2, 1);
    EXPECT_EQ(bottomRight.x, 1000);
    EXPECT_NEAR(bottomRight.y, (1000 + 562.5) / 2, 1);
    const SDL_Point spin = PointOf("butSpin");
    // The button must lie between 700 and 781: low in the scaled picture, yet above the lower bar.
    EXPECT_GT(spin.y, 1000 / 2 + 200);
    EXPECT_LT(spin.y, (1000 + 562) / 2);
    const Picture frame = app->Capture();
    // The region stops at row 200, short of the picture's edge at 218.75, so a single colour is
    // expected there.
    EXPECT_EQ(DistinctColours(frame, {0, 0, 1000, 200}), 1) << "the bar above the screen is not plain";
    // The mouse still lands on the controls.
    Click("butSpin");
    Play(0.1);
    EXPECT_EQ(Machine().totalSpin, 1);
}

TEST_F(WindowTest, SoundsPlayTheirGeneratedFiles) {
    Open("Game");
    ASSERT_TRUE(app->audio().open()) << "no audio device (the dummy driver should do)";
    Click("butSpin");
    Play(3);
    EXPECT_GT(app->audio().started(), 0);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(app->engine().sound.plays.empty());
    for (const auto& play : app->engine().sound.plays)
        EXPECT_FALSE(app->audio().missing().count(play.name)) << "no sound file for " << play.name;
}

TEST_F(WindowTest, LoopsEndWithTheirScene) {
    Open("Game");
    GameObject* music = Object("BonusMusic");
    ASSERT_TRUE(music);
    auto* source = music->GetComponent<AudioSource>();
    // The source is started by hand, with its parent made active first, so the test needs no bonus
    // round to get the music playing.
    music->transform.parent()->gameObject->SetActive(true);
    source->Play();
    Play(0.5);
    // The loop must be heard before the scene changes; otherwise the empty list at the end would
    // prove nothing.
    ASSERT_EQ(app->audio().loopsPlaying().count(source->clip->name), 1u);
    app->engine().LoadScene("Game2");
    Play(0.1);
    EXPECT_TRUE(app->audio().loopsPlaying().empty());
}

TEST_F(WindowTest, ADroppedPictureGoesToTheGalleryPicker) {
    Open("Game3");
    Picture p(64, 32);
    for (auto& b : p.rgba) b = 200;
    const std::string file = (dataDir / "photo.png").string();
    const std::string png = EncodePng(p);
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the drop event names it.
    std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    std::shared_ptr<const Picture> got;
    // Keeping the shared pointer keeps the picture alive after the callback returns, so its size
    // can be checked below. A null pointer means that no picture came.
    app->engine().picker.Subscribe(nullptr, [&](const std::string&, std::shared_ptr<const Picture> pic, int) { got = pic; });
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // In SDL 2 the receiver of a drop event frees the file name with SDL_free, so it must come
    // from SDL's own allocator and not point into the std::string.
    e.drop.file = SDL_strdup(file.c_str());
    e.drop.windowID = SDL_GetWindowID(app->window());
    SDL_PushEvent(&e);
    app->Step(1.0 / 60);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 32);  // cropped to the centre square
    EXPECT_EQ(got->height, 32);
}

}  // namespace slots::desktop::test

namespace slots::desktop::test {

TEST_F(WindowTest, TheAvatarOptionAnswersWhenTheGameAsksForAPicture) {
    Picture p(40, 40);
    for (auto& b : p.rgba) b = 90;
    const std::string file = (dataDir / "avatar.png").string();
    const std::string png = EncodePng(p);
    std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    // Set before Open, so the game already has the option when it starts.
    options.avatar = file;
    Open("Game3");
    int loaded = 0;
    app->engine().picker.Subscribe(nullptr, [&](const std::string&, std::shared_ptr<const Picture>, int) { ++loaded; });
    Play(0.5);
    EXPECT_EQ(loaded, 0) << "nothing is handed over before the game asks";
    Click("butRank");
    Play(0.5);
    Click("SelectAvatar");
    Play(0.1);
    // Exactly one picture must arrive: zero would mean that the request went unanswered, two that
    // it was answered twice.
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(app->engine().picker.waiting());
}

}  // namespace slots::desktop::test
