/*
 * Collects log messages and rebuilds a plain window model from them. OnEnable hooks HandleLog into
 * the log, which appends to logs; OnGUI, run from LateUpdate, turns those entries and the window
 * settings into view_, or empties it while hidden. A per-thread id keeps one console listening at
 * a time.
 */
#include "screens/console.h"

#include "platform/engine.h"

namespace slots {

using namespace platform;

namespace {
// The console listening now on this thread's log (a newer console replaces it).
thread_local int registeredListener = 0;

LogType TypeOf(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return LogType::Error;
        case LogLevel::Warning: return LogType::Warning;
        case LogLevel::Info:
        case LogLevel::Debug: return LogType::Log;
    }
    return LogType::Log;
}
}  // namespace

const std::map<LogType, Color> Console::logTypeColors = {
    {LogType::Assert, Color::White()},       {LogType::Error, Color{1, 0, 0, 1}}, {LogType::Exception, Color{1, 0, 0, 1}},
    {LogType::Log, Color::White()},          {LogType::Warning, Color::Yellow()},
};

void Console::Awake() {
    const auto& engine = Engine::Current();
    windowRect = {static_cast<float>(margin), static_cast<float>(margin), static_cast<float>(engine.screenWidth - margin * 2),
                  static_cast<float>(engine.screenHeight - margin * 2)};
}

void Console::OnEnable() {
    auto& log = platform::Log();
    if (registeredListener) log.RemoveListener(registeredListener);
    // The callback captures this, so OnDisable has to remove it before the console goes away.
    listenerId_ = log.AddListener([this](LogLevel level, const std::string& message) { HandleLog(message, "", TypeOf(level)); });
    registeredListener = listenerId_;
}

void Console::OnDisable() {
    if (!listenerId_) return;
    platform::Log().RemoveListener(listenerId_);
    // A newer console may have stored its own id here, and that one must stay.
    if (registeredListener == listenerId_) registeredListener = 0;
    listenerId_ = 0;
}

void Console::HandleLog(const std::string& message, const std::string& stackTrace, LogType type) {
    logs.push_back({message, stackTrace, type});
}

void Console::Update() {
    if (Engine::Current().input.GetKeyDown(toggleKey)) show = !show;
}

void Console::OnGUI() {
    if (!show) {
        view_.reset();
        return;
    }
    view_.emplace();
    view_->id = kWindowId;
    view_->title = "Console";
    view_->rect = windowRect;  // the window stays where the player dragged it (MoveWindow)
    ConsoleWindow(kWindowId);
}

void Console::ConsoleWindow(int windowId) {
    if (!view_) view_.emplace();
    ConsoleWindowModel& w = *view_;
    w.id = windowId;
    w.scrollPosition = scrollPosition;
    w.lines.clear();
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const Log& entry = logs[i];
        // Compares with the previous stored message, not the last one shown, and ignores the type:
        // A, A, B, A lists A, B, A. The entries stay in logs, so switching collapse off brings the
        // repeats back.
        if (collapse && i > 0 && entry.message == logs[i - 1].message) continue;
        // at() throws for a type without a color, so a new LogType needs an entry in
        // logTypeColors.
        w.lines.push_back({entry.message, logTypeColors.at(entry.type), entry.type});
    }
    w.rowColor = Color::White();
    w.clearButton = clearLabel;
    w.collapseToggle = collapseLabel;
    w.collapseOn = collapse;
    w.titleBarRect = titleBarRect;
}

}  // namespace slots
