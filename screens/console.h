#pragma once
// The debug console: a window that lists the log's messages while the game runs, shown and
// hidden with the back-quote key, with "Clear" and "Collapse" (hides consecutive repeats).
//
// Its window is plain data: every interface pass (OnGUI, run after each frame's updates and by
// a front-end before it draws) rebuilds View() from the messages; the front-end draws that and
// reports the player's actions back (ClickClear, SetCollapse, MoveWindow).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace slots {

enum class LogType { Error, Assert, Warning, Log, Exception };

// A label of the immediate-mode window: its text and its tooltip.
struct GuiContent {
    std::string text;
    std::string tooltip;
};

struct ConsoleLine {
    std::string text;
    platform::Color color;
    LogType type = LogType::Log;
};

// One pass of the console window, top to bottom.
struct ConsoleWindowModel {
    int id = 0;
    std::string title;
    platform::Rect rect;          // where the window is
    platform::Rect titleBarRect;  // the strip by which it is dragged (window coordinates)
    platform::Vec2 scrollPosition{};
    std::vector<ConsoleLine> lines;  // the scrolling list
    platform::Color rowColor;        // the row of controls below it
    GuiContent clearButton;
    GuiContent collapseToggle;
    bool collapseOn = false;
};

class Console : public platform::Behaviour<Console> {
public:
    struct Log {
        std::string message;
        std::string stackTrace;
        LogType type = LogType::Log;
    };

    std::string toggleKey = "BackQuote";
    std::vector<Log> logs;
    platform::Vec2 scrollPosition{};
    bool show = false;
    bool collapse = false;
    static const std::map<LogType, platform::Color> logTypeColors;
    static constexpr int margin = 20;
    static constexpr int kWindowId = 123456;
    platform::Rect windowRect{};
    platform::Rect titleBarRect{0, 0, 10000, 20};
    GuiContent clearLabel{"Clear", "Clear the contents of the console."};
    GuiContent collapseLabel{"Collapse", "Hide repeated messages."};

    // The log listener: appends the message.
    void HandleLog(const std::string& message, const std::string& stackTrace, LogType type);
    // Builds the window's content into View().
    void ConsoleWindow(int windowId);
    // One interface pass: the window while shown, nothing while hidden.
    void OnGUI();
    // The window as the last pass built it; nullptr while hidden.
    const ConsoleWindowModel* View() const { return view_ ? &*view_ : nullptr; }

    // What the player does in the window.
    void ClickClear() { logs.clear(); }
    void SetCollapse(bool on) { collapse = on; }
    void MoveWindow(platform::Rect r) { windowRect = r; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override { OnGUI(); }

private:
    std::optional<ConsoleWindowModel> view_;
    int listenerId_ = 0;
};

}  // namespace slots
