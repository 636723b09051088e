// The script's lines, read as they are asked for: the bytes held are at most one line and one
// read ahead of it, whatever the script holds; a line longer than maxLine is not kept. Empty
// lines are counted, never handed out. Not LineBuffer: that queues every line of what it is
// given as a string of its own (64 KiB of line feeds, 65,536 strings) and copies each line.
#pragma once

#include "ScriptInput.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::script {

class ScriptLines {
public:
    // No step comes near this.
    static constexpr std::size_t maxLine = std::size_t{64} << 10U;

    ScriptLines();

    enum class Kind {
        line,       // text: the line, without its line feed (and a carriage return before it)
        tooLong,    // a line longer than maxLine began; it is dropped up to its line feed
        more,       // one read brought no whole line yet: ask again
        nothingNow, // the script has nothing more now
        end,        // the script is over
    };
    struct Next {
        Kind kind;
        std::uint64_t number = 0; // of a line or one too long, counting from 1
        std::string_view text{};  // valid until the next call
    };
    // The next line, reading from input at most once and only when no whole line is held.
    Next next(ScriptInput& input);

    // Bytes of the script taken so far, and of them those of lines too long.
    [[nodiscard]] std::uint64_t consumed() const { return consumed_; }
    [[nodiscard]] std::uint64_t dropped() const { return dropped_; }

private:
    // A whole line held (or one too long), if any; the rest of a line too long is passed over
    // on the way.
    bool takeLine(Next& next);
    void drop(std::size_t count);

    static constexpr std::size_t readSize = std::size_t{64} << 10U;
    // Held bytes are at most maxLine when a read begins, so a read always has readSize room.
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool skipping_ = false; // inside a line too long
    bool ended_ = false;
    std::uint64_t consumed_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t number_ = 0; // lines begun
};

} // namespace platform::script
