// Event timestamps: milliseconds since the Unix epoch.
#pragma once

#include <cstdint>

namespace probe {

// Seconds since the epoch times 1000, rounded to the nearest integer with halves away from
// zero. Values beyond the 64-bit range are clamped and NaN gives 0, so no clock reading can
// make the conversion undefined.
[[nodiscard]] std::int64_t timestampMilliseconds(double secondsSinceEpoch);

// The system's wall clock as seconds since the epoch.
[[nodiscard]] double wallClockSeconds();

} // namespace probe
