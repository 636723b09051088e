#include "Log.hpp"

#include <string>

namespace probe {

void log(platform::StandardStreams& streams, std::string_view message) {
    std::string text = "orvel-probe: ";
    text += message;
    text += '\n';
    streams.writeError(text);
}

} // namespace probe
