// The script's descriptor as the scripted desktop reads it: a file, a pipe or a named pipe,
// never blocking.
#pragma once

#include "posix/Descriptor.hpp"

#include <cstddef>
#include <optional>

namespace platform::script {

class ScriptInput {
public:
    // What path names, open for reading; absent when it is no script (missing, unreadable, a
    // folder) or the descriptors it needs cannot be had.
    static std::optional<ScriptInput> open(const char* path);

    enum class Outcome { bytes, nothingNow, end };
    struct Read {
        Outcome outcome;
        std::size_t count = 0;
    };
    // One read of at most room bytes; an error is the end.
    Read read(char* into, std::size_t room);

    // The descriptor the loop waits on; -1 once closed.
    [[nodiscard]] int descriptor() const { return script_.get(); }
    // Reads no more: the descriptors are closed, so a writer still writing learns it (EPIPE).
    void close();

private:
    ScriptInput() = default;

    Descriptor script_;
    // A named pipe's write end of our own, held until the script's writer has written: a pipe
    // without a writer reads as ended, and the writer may come after the probe started.
    Descriptor ownWriter_;
};

} // namespace platform::script
