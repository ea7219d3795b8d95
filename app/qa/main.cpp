// slots-qa: plays a QA script against a headless scene. Usage: slots-qa [SCRIPT|-]
// slots-qa monkey [OPTIONS]: the monkey soak (app/qa/qa_monkey.h).
#include <fstream>
#include <iostream>

#include "app/qa/qa_monkey.h"
#include "app/qa/qa_runner.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "monkey") return slots::qa::MonkeyMain(argc - 1, argv + 1, std::cout, std::cerr);
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::cerr << "usage: slots-qa [SCRIPT]   (reads standard input without SCRIPT or with -)\n"
                     "       slots-qa monkey [--hours H] [--machine NAME]... [--seed N]\n";
        return argc > 2 ? 2 : 0;
    }
    slots::qa::Runner runner(std::cout, std::cerr);
    if (argc == 1 || std::string(argv[1]) == "-") return runner.Run(std::cin);
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "slots-qa: cannot read " << argv[1] << "\n";
        return 2;
    }
    return runner.Run(in);
}
