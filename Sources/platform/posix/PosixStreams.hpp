// Standard output through a writer thread (lines never block the main thread), standard error
// through one write(2) that cannot raise or block on a buffer.
#pragma once

#include "LineWriter.hpp"
#include "Platform.hpp"

#include <unistd.h>

namespace platform {

class PosixStreams final : public StandardStreams {
public:
    void writeLine(std::string_view line, LineKind kind) override { output_.write(line, kind); }
    void finishWriting(std::optional<std::chrono::milliseconds> bound) override {
        (void)output_.finish(bound);
    }
    void writeError(std::string_view text) override;

private:
    LineWriter output_{STDOUT_FILENO};
};

} // namespace platform
