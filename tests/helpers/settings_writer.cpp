// settings-writer PATH START: stores the balance "mm" = START, START + 1, ... in the settings
// file PATH, flushing after each, until it is killed. Exits 1 when a flush fails.
#include <sys/prctl.h>  // PR_SET_PDEATHSIG: never outlive the test that started us

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/settings.h"
#include "tests/helpers/helpers.h"
#include "tests/helpers/settings_writer.h"

namespace {

int SettingsWriter(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: settings-writer PATH START\n");
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    platform::FileSettingsStore store(argv[1]);
    const std::int64_t start = std::strtoll(argv[2], nullptr, 10);
    // Bounded only so that a forgotten writer stops by itself eventually.
    for (std::int64_t n = start; n < start + 10'000'000; ++n) {
        store.SetString("mm", std::to_string(n));
        store.SetString("trail", test_helpers::SettingsWriterTrail(n));
        if (!store.Flush()) {
            std::fprintf(stderr, "settings-writer: flush of %s failed\n", argv[1]);
            return 1;
        }
    }
    return 0;
}

}  // namespace

SLOTS_TEST_HELPER("settings-writer", SettingsWriter);
