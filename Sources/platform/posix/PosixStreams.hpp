// Standard output through a writer thread (lines never block the main thread), standard error
// through one write(2) that cannot raise or block on a buffer.
#pragma once

#include "Platform.hpp"
#include "common/LineWriter.hpp"

#include <unistd.h>

namespace platform {

// Writes all the bytes to the descriptor: an interrupted write is repeated, a full
// non-blocking pipe is waited on; any other failure means the reader is gone, and the process
// ends with status 0.
void writeAllToDescriptor(int fd, std::string_view bytes);

class PosixStreams final : public StandardStreams {
public:
    void writeLine(std::string_view line, LineKind kind) override { output_.write(line, kind); }
    void finishWriting(std::chrono::milliseconds bound) override { (void)output_.finish(bound); }
    void writeError(std::string_view text) override;

private:
    LineWriter output_{[](std::string_view bytes) { writeAllToDescriptor(STDOUT_FILENO, bytes); }};
};

} // namespace platform
