/*
 * Sends each message to standard error, if its level reaches echoLevel, and then to the listeners
 * in the order they were added.
 */
#include "platform/log.h"

#include <cstdio>

namespace platform {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void LogService::Write(LogLevel level, const std::string& message) {
    if (echoLevel >= 0 && static_cast<int>(level) >= echoLevel)
        std::fprintf(stderr, "[%s] %s\n", ToString(level), message.c_str());
    // Copy: a listener may remove itself while being called.
    auto copy = listeners_;
    // Walking the copy means a listener removed by an earlier one still gets this message, and one
    // added now first hears the next.
    for (auto& [id, l] : copy) l(level, message);
}

int LogService::AddListener(Listener l) {
    listeners_.emplace_back(nextId_, std::move(l));
    return nextId_++;
}

void LogService::RemoveListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

}  // namespace platform
