// Number texts: the "#,##0" money format and the balance's stored text.
#include <gtest/gtest.h>

#include "platform/format.h"

namespace platform {
namespace {

// Number formatting is checked by exact text, and the balance text also by parsing it back to the
// same double. The grouping character is state shared between calls, so the money checks set it
// first and leave it empty at the end.
TEST(FormatTest, MoneyIsRoundedHalfAwayFromZeroAndGroupedByThousands) {
    SetGroupSeparator(",");
    // The ties go outwards, 2.5 to 3 and -1234.5 to -1,235, while -0.4 becomes 0 without a minus
    // sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0"},           {999, "999"},          {1000, "1,000"},         {6'000'000, "6,000,000"},
                 {1234567.6, "1,234,568"}, {0.5, "1"},     {2.5, "3"},              {-1234.5, "-1,235"},
                 {-0.4, "0"},        {100'000'000, "100,000,000"}, {123456.7, "123,457"}};
    for (auto& c : cases) EXPECT_EQ(FormatMoney(c.value), c.text) << c.value;
    SetGroupSeparator(".");
    EXPECT_EQ(FormatMoney(1234567), "1.234.567");
    SetGroupSeparator("");
}

TEST(FormatTest, BalanceTextRoundTripsAndRejectsForeignText) {
    for (double v : {6'000'000.0, 0.0, 1234567.5, 0.1, 99999999999999.0}) {
        // Starting at -1, which is not among the values, shows up a parse that returns true but
        // writes nothing.
        double back = -1;
        ASSERT_TRUE(ParseDouble(FormatGeneral(v), back)) << FormatGeneral(v);
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(FormatGeneral(6'000'000), "6000000");
    double out = 7;
    for (const char* bad : {"", "abc", "12x", "inf", "nan", "0x10", " 5"}) EXPECT_FALSE(ParseDouble(bad, out)) << bad;
    EXPECT_EQ(out, 7);
}

}  // namespace
}  // namespace platform
