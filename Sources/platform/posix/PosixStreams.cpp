#include "PosixStreams.hpp"

#include <cstdio>
#include <unistd.h>

namespace platform {

void PosixStreams::writeLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void PosixStreams::writeError(std::string_view text) {
    (void)::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace platform
