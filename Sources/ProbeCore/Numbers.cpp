#include "ProbeCore/Numbers.hpp"

#include <cmath>

namespace probe {

std::optional<std::int64_t> exactInteger(double number) {
    // -2^63 and 2^63 are both exact as doubles; 2^63 itself is out of range.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit ||
        number >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

} // namespace probe
