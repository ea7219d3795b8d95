// The JSON text the game writes itself (saved rounds, dumps): strings escaped and numbers
// written as the stored files have them, appended after what is there, and read back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json.h"

namespace platform {
namespace {

TEST(JsonText, StringsAreEscapedAndReadBackAsTheyWere) {
    const struct {
        std::string text, written;
    } cases[] = {
        {"freeSpins", R"("freeSpins")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nreturn\rtab\t", R"("line\nreturn\rtab\t")"},
        {std::string("\x01\x1f", 2) + std::string(1, '\0'), R"("\u0001\u001f\u0000")"},
        {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},  // UTF-8 and DEL pass through
    };
    for (const auto& c : cases) {
        std::string out = "kept,";
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, "kept," + c.written) << c.written;
        EXPECT_EQ(JsonQuote(c.text), c.written);
        const auto back = Json::Parse(c.written);
        ASSERT_TRUE(back && back->isString()) << c.written;
        EXPECT_EQ(back->asString(), c.text) << c.written;
    }
}

TEST(JsonText, NumbersAreWholeWithoutAFractionExactOtherwiseAndNullWhenNotFinite) {
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {0, "0"},
        {-12, "-12"},
        {123456789012345.0, "123456789012345"},
        {1e16, "10000000000000000"},  // past the whole form: seventeen digits
        {1e20, "1e+20"},
        {0.25, "0.25"},
        {1.0 / 3.0, "0.33333333333333331"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        AppendJsonNumber(out, c.value);
        EXPECT_EQ(out, std::string("[") + c.written) << c.written;
        EXPECT_EQ(Json::MakeNumber(c.value).Dump(), c.written);
        if (std::isfinite(c.value)) {
            const auto back = Json::Parse(c.written);
            ASSERT_TRUE(back && back->isNumber()) << c.written;
            EXPECT_EQ(back->asNumber(), c.value) << c.written;
        }
    }
}

}  // namespace
}  // namespace platform
