#include "PosixStreams.hpp"

namespace platform {

void PosixStreams::writeError(std::string_view text) {
    (void)::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace platform
