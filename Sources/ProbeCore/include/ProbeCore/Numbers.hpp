#pragma once

#include <cstdint>
#include <optional>

namespace probe {

// The value of a double that holds an exact integer in the signed 64-bit range; absent for a
// fraction, an infinity, NaN or anything out of range.
[[nodiscard]] std::optional<std::int64_t> exactInteger(double number);

} // namespace probe
