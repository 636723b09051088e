// Standard output through a writer thread (lines never block the main thread), each line in
// one WriteFile of its UTF-8 bytes, so neither C runtime's buffering is involved; standard
// error through one WriteFile as well.
#pragma once

#include "Platform.hpp"
#include "common/LineWriter.hpp"

namespace platform {

// Writes all the bytes to the handle. A failed write means the reader is gone (a closed pipe)
// or there is no stream at all: the process ends with status 0.
void writeAllToHandle(void* handle, std::string_view bytes);

class WinStreams final : public StandardStreams {
public:
    WinStreams();
    void writeLine(std::string_view line, LineKind kind) override { output_.write(line, kind); }
    void finishWriting(std::chrono::milliseconds bound) override { (void)output_.finish(bound); }
    void writeError(std::string_view text) override;

private:
    LineWriter output_;
};

} // namespace platform
