// The debug console: it lists the log while enabled, shows and hides with the back-quote key,
// collapses repeats, clears, and keeps what arrived while hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "screens/console.h"

using namespace platform;

namespace slots {
namespace {

// Checks the debug console through its view model, the description of the window that View() hands
// out, which is null while the window is hidden. Messages go in through the global log or straight
// through HandleLog, a frame is advanced, and the lines are read back. The console keeps its own
// list, logs, apart from what it shows, so hiding and collapsing can be told from losing messages.
// Key toggles the window and Show only opens it.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log.echoLevel = -1;
        engine.screenWidth = 1000;
        engine.screenHeight = 600;
        Engine::RegisterScene("console", [](Scene& s) { s.CreateObject("Console")->AddComponent<Console>(); });
        ASSERT_TRUE(engine.StartScene("console"));
        console = engine.scene()->FindObject("Console")->GetComponent<Console>();
    }
    // Press and release both happen before the single frame, so one call toggles the window
    // exactly once.
    void Key() {
        engine.input.PressKey("BackQuote");
        engine.input.ReleaseKey("BackQuote");
        engine.Advance(1.0 / 60);
    }
    // A hidden window also gives an empty list, so tests that expect no lines open the window
    // first.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        if (const ConsoleWindowModel* w = console->View())
            for (auto& l : w->lines) out.push_back(l.text);
        return out;
    }
    // Toggles only when the window is hidden, so calling it on an open console does not close it.
    void Show() {
        if (!console->show) Key();
        ASSERT_NE(console->View(), nullptr);
    }

    MemorySettingsStore store;
    Engine engine{store};
    Console* console = nullptr;
};

TEST_F(ConsoleTest, TheWindowIsHiddenUntilTheToggleKeyAndFillsTheScreenInsideAMargin) {
    engine.Advance(0.1);
    EXPECT_EQ(console->View(), nullptr);
    Key();
    const ConsoleWindowModel* w = console->View();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, 123456);
    EXPECT_EQ(w->title, "Console");
    EXPECT_EQ(w->rect.x, 20);
    EXPECT_EQ(w->rect.y, 20);
    // The margin of 20 is taken from both sides: 1000 - 40 = 960 and 600 - 40 = 560.
    EXPECT_EQ(w->rect.width, 960);
    EXPECT_EQ(w->rect.height, 560);
    EXPECT_EQ(w->titleBarRect.width, 10000);
    EXPECT_EQ(w->clearButton.text, "Clear");
    EXPECT_EQ(w->clearButton.tooltip, "Clear the contents of the console.");
    EXPECT_EQ(w->collapseToggle.text, "Collapse");
    EXPECT_EQ(w->collapseToggle.tooltip, "Hide repeated messages.");

    console->MoveWindow({100, 50, 960, 560});
    // A frame passes before the check, because a window whose place was worked out afresh from the
    // screen size would jump back to 20 here.
    engine.Advance(1.0 / 60);
    EXPECT_EQ(console->View()->rect.x, 100) << "the window stays where it was dragged";
    Key();
    EXPECT_EQ(console->View(), nullptr);
}

TEST_F(ConsoleTest, CollapseHidesOnlyConsecutiveRepeats) {
    Show();
    for (const char* m : {"spin", "spin", "spin", "win", "spin", "win"}) Log().Info(m);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"spin", "spin", "spin", "win", "spin", "win"}));
    console->SetCollapse(true);
    engine.Advance(1.0 / 60);
    // A message is hidden only if it equals the one directly before it. The later "spin" follows
    // "win" and stays, so six entries become four lines.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"spin", "win", "spin", "win"}));
    EXPECT_TRUE(console->View()->collapseOn);
    EXPECT_EQ(console->logs.size(), 6u) << "collapsing hides, it drops nothing";
}

TEST_F(ConsoleTest, EachKindHasItsColour) {
    Show();
    Log().Info("plain");
    Log().Warning("careful");
    Log().Error("broken");
    // These two kinds are handed to the console directly, since the log calls above cover only
    // plain messages, warnings and errors. Errors and exceptions share red, while assertions stay
    // white like plain messages.
    console->HandleLog("caught", "at somewhere", LogType::Exception);
    console->HandleLog("checked", "", LogType::Assert);
    engine.Advance(1.0 / 60);
    const auto& lines = console->View()->lines;
    ASSERT_EQ(lines.size(), 5u);
    const Color red{1, 0, 0, 1};
    EXPECT_EQ(lines[0].color, Color::White());
    EXPECT_EQ(lines[1].color, Color::Yellow());
    EXPECT_EQ(lines[2].color, red);
    EXPECT_EQ(lines[3].color, red);
    EXPECT_EQ(lines[4].color, Color::White());
    // Entry 3 is the exception; its stack trace is kept in the list beside the message.
    EXPECT_EQ(console->logs[3].stackTrace, "at somewhere");
}

TEST_F(ConsoleTest, ClearEmptiesTheListAndNewMessagesComeAfterwards) {
    Show();
    Log().Info("one");
    Log().Info("two");
    console->ClickClear();
    engine.Advance(1.0 / 60);
    EXPECT_TRUE(Shown().empty());
    Log().Info("three");
    engine.Advance(1.0 / 60);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"three"}));
}

TEST_F(ConsoleTest, MessagesLoggedWhileHiddenShowWhenItReopens) {
    // Opens the window and closes it again, so the message arrives at a console that has already
    // been shown once.
    Key();
    Key();
    EXPECT_EQ(console->View(), nullptr);
    Log().Warning("while hidden");
    Key();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"while hidden"}));
}

TEST_F(ConsoleTest, OnlyTheEnabledConsoleListensAndANewOneReplacesTheOld) {
    Log().Info("first");
    console->SetEnabled(false);
    // Nobody listens at this moment, and the message is not caught up on later: after re-enabling,
    // the first console's list still holds only "first".
    Log().Info("while off");
    console->SetEnabled(true);
    // The new console takes over the log as soon as it is added, with no frame in between. The
    // first stays enabled but receives nothing more, so a message is never listed twice.
    auto* second = engine.scene()->CreateObject("Second")->AddComponent<Console>();
    Log().Info("last");
    ASSERT_EQ(console->logs.size(), 1u);
    EXPECT_EQ(console->logs[0].message, "first");
    ASSERT_EQ(second->logs.size(), 1u);
    EXPECT_EQ(second->logs[0].message, "last");
}

}  // namespace
}  // namespace slots
