#include "ProbeCore/Timestamp.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using probe::timestampMilliseconds;

TEST(Timestamp, RoundsToNearestWithHalvesAwayFromZero) {
    struct Case {
        double seconds;
        std::int64_t milliseconds;
    };
    for (const Case c : {Case{0.0, 0}, Case{1718000000.0, 1718000000000}, Case{1.0004, 1000},
                         Case{1.0006, 1001}, Case{0.0005, 1}, Case{-0.0005, -1}, Case{0.0025, 3},
                         Case{-1.0015, -1002}, Case{1718000004.3214, 1718000004321}}) {
        EXPECT_EQ(timestampMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(Timestamp, ClampsWhatDoesNotFit) {
    EXPECT_EQ(timestampMilliseconds(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(timestampMilliseconds(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(timestampMilliseconds(std::numeric_limits<double>::infinity()),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(timestampMilliseconds(std::nan("")), 0);
}

TEST(Timestamp, WallClockIsAfterThisCodeWasWritten) {
    EXPECT_GT(probe::wallClockSeconds(), 1.7e9);
}
