// slots-qa: plays a QA script against a headless scene. Usage: slots-qa [--data-dir DIR] [SCRIPT|-]
// slots-qa monkey [OPTIONS]: the monkey soak (app/qa/qa_monkey.h).
#include <fstream>
#include <iostream>
#include <string>

#include "app/qa/qa_monkey.h"
#include "app/qa/qa_runner.h"

// The subcommands are recognised only as the first argument, before any option is parsed. They get
// argc and argv shifted by one, so each sees its own name as argv[0]. Wrong usage or an unreadable
// script returns 2, and otherwise the result is the runner's.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "monkey") return slots::qa::MonkeyMain(argc - 1, argv + 1, std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "kill-test")
        return slots::qa::KillTestMain(argc - 1, argv + 1, "/proc/self/exe", std::cout, std::cerr);
    const char* usage =
        "usage: slots-qa [--data-dir DIR] [SCRIPT]   (reads standard input without SCRIPT or with -)\n"
        "       slots-qa monkey [--hours H] [--machine NAME]... [--seed N] [--data-dir DIR] [--tell]\n"
        "       slots-qa kill-test [--kills N] [--seed N] [--dir DIR]\n"
        "  --data-dir DIR   keep the game's files in DIR, as the game does in the player's data\n"
        "                   directory (the restart command needs it); without it all stays in memory\n";
    std::string dataDir, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        }
        if (a == "--data-dir") {
            // An empty value is refused like a missing one, because an empty dataDir means that
            // everything stays in memory.
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
                std::cerr << "slots-qa: --data-dir needs a directory\n" << usage;
                return 2;
            }
            // Steps over the value, so that it is not taken for the script.
            dataDir = argv[++i];
        } else if (script.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
            // Only one script is accepted, and a second falls through to the error. Names starting
            // with "--" are refused as unknown options, while "-" alone means standard input.
            script = a;
        } else {
            std::cerr << "slots-qa: unexpected argument \"" << a << "\"\n" << usage;
            return 2;
        }
    }
    slots::qa::Runner runner(std::cout, std::cerr, dataDir);
    if (script.empty() || script == "-") return runner.Run(std::cin);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "slots-qa: cannot read " << script << "\n";
        return 2;
    }
    return runner.Run(in);
}
