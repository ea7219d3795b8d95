// Library calls replaced on hot paths: the replacements give exactly what the calls gave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/format.h"
#include "platform/math.h"

namespace platform {
namespace {

TEST(ExactRoundingTest, SecondsToMicrosecondsRoundsAsLlround) {
    // Halves, the doubles either side of them, tiny and huge times.
    const double halves[] = {0.0000005, 0.0000015, 0.1, 0.05, 1.0000005, 2.5e-7, 4503599627.3704955, 1e13, 9e12 + 0.5e-6};
    for (double s : halves)
        for (double v : {std::nextafter(s, 0.0), s, std::nextafter(s, 1e300)})
            EXPECT_EQ(SecondsToUs(v), std::llround(v * 1e6)) << v;
    // The largest double below a half: adding 0.5 and truncating would give 1.
    for (double us : {0.49999999999999994, 2.4999999999999996, 1e15 + 0.5}) {
        const double v = us / 1e6;
        EXPECT_EQ(SecondsToUs(v), std::llround(v * 1e6)) << us;
    }
    EXPECT_EQ(SecondsToUs(0), 0);
    EXPECT_EQ(SecondsToUs(-1), 0);
    EXPECT_EQ(SecondsToUs(std::nan("")), 0);
}

TEST(ExactRoundingTest, WholeBalancesPrintAsPrintfPrintsThem) {
    const double values[] = {0.0, -0.0, 1, -1, 10, 999999999999999.0, -999999999999999.0, 1e15, -1e15, 123456789012345.0,
                             0.5, -2.5, 1e16, 1e300};
    for (double v : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        EXPECT_EQ(FormatGeneral(v), buf) << v;
    }
}

}  // namespace
}  // namespace platform
