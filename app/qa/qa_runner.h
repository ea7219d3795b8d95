#pragma once
// The QA driver: plays a script of commands against a headless scene and prints JSON dumps.
//
// Script syntax: one command a line, '#' starts a comment.
//   setting KEY TEXT | setting-int KEY N      settings-store contents before start
//   seed N | random V... | random-int N...    seed, and queued float / integer draws
//   start SCENE                               build and start a scene by name
//   press NAME | release NAME | click NAME    pointer on the control of the object NAME
//   key NAME                                  a key press (Escape, Space, BackQuote, ...)
//   advance SECONDS                           run the frame loop for that much game time
//   force-roll S*15 | force-result S*15       symbols of the next spin, reel by reel, top row first
//   dump machine|texts|symbols|settings|sounds|triggers|http | dump object NAME
// An error stops the script with its line number and a non-zero exit status.
#include <iosfwd>
#include <memory>
#include <string>

namespace slots::qa {

class Runner {
public:
    Runner(std::ostream& out, std::ostream& err);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs every line of the script; returns the process exit status (0: all ran).
    int Run(std::istream& script);
    // Runs one line; false after reporting an error.
    bool RunLine(const std::string& line, int lineNumber);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace slots::qa
