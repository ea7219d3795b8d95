// The checks of every value a client sends, edge by edge.

#include "validate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>


namespace {

using namespace server;

TEST(Validate, PlayerNamesArePrintableAsciiUpToThirtyTwo) {
  EXPECT_TRUE(IsPlayerName(""));
  EXPECT_TRUE(IsPlayerName("PLAYER"));
  EXPECT_TRUE(IsPlayerName("?? the ~great~ !"));
  EXPECT_TRUE(IsPlayerName(std::string(32, 'x')));
  EXPECT_FALSE(IsPlayerName(std::string(33, 'x')));
  EXPECT_FALSE(IsPlayerName("tab\there"));
  // The explicit length keeps the zero byte and the x after it; built from the bare literal, the
  // string would end at "nul" and be a valid name.
  EXPECT_FALSE(IsPlayerName(std::string("nul\0x", 5)));
  EXPECT_FALSE(IsPlayerName("del\x7f"));
  EXPECT_FALSE(IsPlayerName("caf\xc3\xa9"));
}

// Each text goes through three parsers with different upper ends: experience takes all of a signed
// 64-bit range from 0, level stops at 2147483647, and a contribution at 100000000. So 100000001 is
// a level but no contribution.
TEST(Validate, NumbersAreDigitsOnlyWithinTheirRange) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> exp, level, add;
  };
  const std::optional<std::int64_t> no;
  for (const Case& c : {
           // Leading zeros are accepted, as in 007, but twenty digits are refused even when their
           // value is 1. 9223372036854775808 has as many digits as the largest accepted number, so
           // it has to fail by value, not by length.
           Case{"0", 0, 0, 0},
           Case{"45000", 45000, 45000, 45000},
           Case{"007", 7, 7, 7},
           Case{"100000000", 100000000, 100000000, 100000000},
           Case{"100000001", 100000001, 100000001, no},
           Case{"2147483647", 2147483647, 2147483647, no},
           Case{"2147483648", 2147483648, no, no},
           Case{"9223372036854775807", 9223372036854775807, no, no},
           Case{"9223372036854775808", no, no, no},
           Case{"00000000000000000001", no, no, no},  // too many digits
           Case{"", no, no, no},
           Case{"-1", no, no, no},
           Case{"+1", no, no, no},
           Case{" 1", no, no, no},
           Case{"1 ", no, no, no},
           Case{"1.0", no, no, no},
           Case{"1e3", no, no, no},
           Case{"0x10", no, no, no},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseExperience(c.text), c.exp);
    const auto level = ParseLevel(c.text);
    EXPECT_EQ(level ? std::optional<std::int64_t>(*level) : no, c.level);
    EXPECT_EQ(ParseContribution(c.text), c.add);
  }
}

TEST(Validate, CreditsAreNonNegativeFiniteDecimals) {
  for (const char* good : {"0", "6000000", "123.5", "1.5E+07", "2e10", "0.000001"}) {
    EXPECT_TRUE(IsCredit(good)) << good;
  }
  // A point needs digits on both sides and an exponent needs digits after it. 1e999 is well formed
  // but too large for a double, and the long row of ones is finite yet refused, so form alone is
  // not enough.
  for (const char* bad : {"", "-5", "+5", ".5", "5.", "1e", "1e999", "nan", "inf", "1,000",
                          "12 ", "0x1p3", "111111111111111111111111111111111"}) {
    EXPECT_FALSE(IsCredit(bad)) << bad;
  }
}

TEST(Validate, AvatarReferencesAreAPictureIndexOrTheSendersOwnDevice) {
  EXPECT_TRUE(IsAvatarRef("-1", "dev"));
  EXPECT_TRUE(IsAvatarRef("0", "dev"));
  EXPECT_TRUE(IsAvatarRef("123456789", "dev"));
  EXPECT_TRUE(IsAvatarRef("dev", "dev"));
  // Nine digits pass above and ten fail here. The last case equals the sender's device and is
  // still refused, so equality alone does not make a reference valid.
  EXPECT_FALSE(IsAvatarRef("1234567890", "dev"));
  EXPECT_FALSE(IsAvatarRef("-2", "dev"));
  EXPECT_FALSE(IsAvatarRef("someone-else", "dev"));
  EXPECT_FALSE(IsAvatarRef("", "dev"));
  EXPECT_FALSE(IsAvatarRef("../dev", "../dev"));
}

TEST(Validate, JackpotFlagIsExactlyTrueOrFalse) {
  EXPECT_EQ(ParseJackpotFlag("True"), true);
  // The parser returns an optional, so this expects a present value of false; an empty result
  // would not compare equal to it.
  EXPECT_EQ(ParseJackpotFlag("False"), false);
  for (const char* bad : {"true", "false", "TRUE", "1", "0", "", "True "}) {
    EXPECT_EQ(ParseJackpotFlag(bad), std::nullopt) << bad;
  }
}

}  // namespace
