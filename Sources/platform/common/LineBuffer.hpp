// Bytes in, whole lines out: for peers that speak one line per message.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LineBuffer {
public:
    // A line longer than maxLine is cut there and its rest dropped up to the next line feed:
    // a peer cannot make the probe hold an endless line.
    explicit LineBuffer(std::size_t maxLine = std::size_t{1} << 20U) : maxLine_(maxLine) {}

    void append(std::string_view bytes);
    // The next whole line without its line feed (and a carriage return before it).
    std::optional<std::string> next();
    // At the end of the stream: the next line, else what came after the last line feed.
    std::optional<std::string> nextOrRest();

private:
    std::deque<std::string> lines_;
    std::string partial_;
    std::size_t maxLine_;
    bool skipping_ = false; // dropping the rest of a line that was too long
};

} // namespace platform
