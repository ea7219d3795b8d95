// Entry point of slots_test_helpers: runs the helper named by the first argument.
#include <cstdio>
#include <cstdlib>

#include "tests/helpers/helpers.h"

namespace test_helpers {

std::map<std::string, HelperMain>& Registry() {
    static std::map<std::string, HelperMain> helpers;  // built before any registration uses it
    return helpers;
}

Registration::Registration(const char* name, HelperMain fn) {
    if (!Registry().emplace(name, fn).second) {
        std::fprintf(stderr, "test helper registered twice: %s\n", name);
        std::abort();
    }
}

}  // namespace test_helpers

int main(int argc, char** argv) {
    const auto& helpers = test_helpers::Registry();
    auto it = argc >= 2 ? helpers.find(argv[1]) : helpers.end();
    if (it == helpers.end()) {
        std::fprintf(stderr, "usage: %s HELPER [ARGS...]\nhelpers:\n", argc > 0 ? argv[0] : "slots_test_helpers");
        for (const auto& entry : helpers) std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    return it->second(argc - 1, argv + 1);
}
