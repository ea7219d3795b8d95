#pragma once
// Small programs that tests start as separate processes (for example to kill them mid-write).
// They all live in one executable, slots_test_helpers, and are chosen by its first argument:
//
//   slots_test_helpers settings-writer PATH
//
// To add one, write `int MyHelper(int argc, char** argv)` in its own file under tests/helpers/
// and register it there at namespace scope:
//
//   SLOTS_TEST_HELPER("my-helper", MyHelper);
//
// The function gets argv[0] = its own name and then the remaining arguments; its return value
// is the exit status.
#include <map>
#include <string>

namespace test_helpers {

using HelperMain = int (*)(int argc, char** argv);

// Every registered helper by name.
std::map<std::string, HelperMain>& Registry();

// Registers a helper during static initialisation; a second helper of the same name aborts.
struct Registration {
    Registration(const char* name, HelperMain fn);
};

}  // namespace test_helpers

#define SLOTS_TEST_HELPER_CAT2(a, b) a##b
#define SLOTS_TEST_HELPER_CAT(a, b) SLOTS_TEST_HELPER_CAT2(a, b)
#define SLOTS_TEST_HELPER(name, fn) \
    static const ::test_helpers::Registration SLOTS_TEST_HELPER_CAT(slots_helper_, __LINE__)(name, fn)
