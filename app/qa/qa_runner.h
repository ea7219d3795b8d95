#pragma once
// The QA driver: plays a script of commands against a headless scene and prints JSON dumps.
//
// Script syntax: one command a line, '#' starts a comment.
//   setting KEY TEXT | setting-int KEY N      settings-store contents before start
//   seed N                                    seeds both random streams: the outcomes' and the
//                                             presentation's (seed-fx N: the presentation's alone)
//   random V... | random-int N...             queued float / integer draws of the outcomes
//                                             (flags, reel rows and the rules' replacements, the
//                                             boost symbol, chests, wheel segment, risk card)
//   random-fx V... | random-int-fx N...       queued draws of the presentation (rolling
//                                             symbols, coins, the wheel's turn, lamps, ...)
//   start SCENE                               build and start a scene by name
//   press NAME | release NAME | click NAME    pointer on the control of the object NAME (a
//                                             toggle is clicked only)
//   key NAME                                  a key press (Escape, Space, BackQuote, ...)
//   advance SECONDS                           run the frame loop for that much game time
//   force-roll S*15 | force-result S*15       symbols of the next spin, reel by reel, top row first
//   server URL                                the game's server: sets "serverURL" and goes online
//                                             (without it requests fail at once, as offline)
//   wait-http [SECONDS]                       steps 0.1 s of game time until no request is out
//                                             (at most SECONDS, default 30; an error if still out)
//   device ID                                 this run's device identifier
//   clock SECONDS-SINCE-1970                  sets the wall clock the game reads (the offer's
//                                             hour); it then runs on with the game time
//   history-file PATH                         keeps the game history in the SQLite file PATH (before
//                                             start; without it the history is kept in memory)
//   type NAME TEXT                            the input field NAME's text becomes TEXT, as typed
//   pick FILE                                 the gallery picker chooses FILE
//   drag NAME DX DY SECONDS                   a pointer drag on the object NAME (or the nearest
//                                             one above it that takes drags) by DX, DY over
//                                             SECONDS of game time
//   wheel NAME NOTCHES                        the mouse wheel over the object NAME (up positive)
//   pause on|off                              the application goes to the background or back
//   dump machine|texts|symbols|settings|sounds|triggers|http|ranking|history|lobby | dump object NAME
//   dump scene                                the current scene's name and whether the game quit
//   restart                                   (only with a data directory) the game is killed
//                                             right after its last write to disk and launched
//                                             again on its files, in the scene a launch opens
//                                             (the lobby); the seed, device, server and clock
//                                             the script set stay, queued draws and forced
//                                             reels are gone
//
// With a data directory (slots-qa --data-dir DIR) the game keeps its settings in DIR as the
// desktop game keeps them in the player's data directory, and saves them when the script ends;
// without one everything stays in memory, so scripts are independent and touch no player's data.
// An error stops the script with its line number and a non-zero exit status. Once the game
// has quit, only the remaining dumps run.
#include <iosfwd>
#include <memory>
#include <string>

namespace slots::qa {

class Runner {
public:
    // dataDir: where the game keeps its files (empty: in memory only).
    Runner(std::ostream& out, std::ostream& err, std::string dataDir = "");
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs every line of the script; returns the process exit status (0: all ran).
    int Run(std::istream& script);
    // Runs one line; false after reporting an error.
    bool RunLine(const std::string& line, int lineNumber);

    // Bounds for scripts from anywhere (fuzzing): game time per advance and in all (advance,
    // drag and wait-http count), and a sandbox in which "server" stays offline and "pick" reads
    // no file. A script over a bound stops with an error.
    struct Limits {
        double maxAdvance = 1e7;
        double maxTotalAdvance = 1e300;
        bool sandbox = false;
    };
    void SetLimits(const Limits& limits);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace slots::qa
