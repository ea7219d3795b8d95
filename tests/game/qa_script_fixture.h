#pragma once
// A QA driver script played headless from its text: the JSON lines its dumps print.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/qa/qa_runner.h"

namespace slots::testing {

// Plays `script` to its end and returns its dumps in order; a script that fails fails the test.
inline std::vector<nlohmann::json> PlayScript(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    qa::Runner runner(out, err);
    EXPECT_EQ(runner.Run(in), 0) << err.str();
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) dumps.push_back(nlohmann::json::parse(l));
    return dumps;
}

}  // namespace slots::testing
