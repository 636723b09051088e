#pragma once

#include "Platform.hpp"

#include <string_view>

namespace probe {

// "orvel-probe: ", the message and a line feed, to standard error in one write.
void log(platform::StandardStreams& streams, std::string_view message);

} // namespace probe
