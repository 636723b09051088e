#include "ProbeCore/Timestamp.hpp"

#include <chrono>
#include <cmath>
#include <limits>

namespace probe {

std::int64_t timestampMilliseconds(double secondsSinceEpoch) {
    const double milliseconds = std::round(secondsSinceEpoch * 1000.0); // halves away from zero
    if (std::isnan(milliseconds)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (milliseconds >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (milliseconds < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(milliseconds);
}

double wallClockSeconds() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

} // namespace probe
