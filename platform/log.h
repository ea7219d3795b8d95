#pragma once
// The log, with levels and listeners (the debug console is one).
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Debug is for the game's engineers (set-up hints, never echoed by default); the others are for
// everyone who reads the log.
enum class LogLevel { Debug, Info, Warning, Error };
const char* ToString(LogLevel level);

class LogService {
public:
    using Listener = std::function<void(LogLevel, const std::string& message)>;
    void Debug(const std::string& m) { Write(LogLevel::Debug, m); }
    void Info(const std::string& m) { Write(LogLevel::Info, m); }
    void Warning(const std::string& m) { Write(LogLevel::Warning, m); }
    void Error(const std::string& m) { Write(LogLevel::Error, m); }
    void Write(LogLevel level, const std::string& message);

    // Returns an id for RemoveListener.
    int AddListener(Listener l);
    void RemoveListener(int id);
    // Also echo messages of at least this level to standard error (off: nullopt-like -1).
    int echoLevel = static_cast<int>(LogLevel::Warning);

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace platform
