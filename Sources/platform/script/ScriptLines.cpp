#include "ScriptLines.hpp"

#include <cstring>

namespace platform::script {
namespace {

std::string_view withoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

// Not written before it is read into: pages never used cost nothing.
ScriptLines::ScriptLines() : buffer_(std::make_unique_for_overwrite<char[]>(maxLine + readSize)) {}

void ScriptLines::drop(std::size_t count) {
    begin_ += count;
    consumed_ += count;
    dropped_ += count;
}

bool ScriptLines::takeLine(Next& next) {
    while (true) {
        if (!skipping_) {
            // Empty lines, the commonest blank ones, go in one sweep: they cost no step.
            const std::size_t swept =
                std::string_view(buffer_.get() + begin_, end_ - begin_).find_first_not_of('\n');
            const std::size_t count = swept == std::string_view::npos ? end_ - begin_ : swept;
            begin_ += count;
            consumed_ += count;
            number_ += count;
        }
        const std::string_view held(buffer_.get() + begin_, end_ - begin_);
        const auto feed = held.find('\n');
        if (feed == std::string_view::npos) {
            return false;
        }
        if (skipping_) {
            skipping_ = false;
            drop(feed + 1);
            continue;
        }
        ++number_;
        const std::string_view line = withoutCarriageReturn(held.substr(0, feed));
        if (line.size() > maxLine) {
            drop(feed + 1);
            next = {Kind::tooLong, number_};
            return true;
        }
        begin_ += feed + 1;
        consumed_ += feed + 1;
        next = {Kind::line, number_, line};
        return true;
    }
}

ScriptLines::Next ScriptLines::next(ScriptInput& input) {
    for (bool read = false;; read = true) {
        Next next{Kind::line};
        if (takeLine(next)) {
            return next;
        }
        if (skipping_) {
            drop(end_ - begin_);
        } else if (end_ - begin_ > maxLine) {
            drop(end_ - begin_);
            skipping_ = true;
            return {Kind::tooLong, ++number_};
        }
        if (ended_) {
            if (begin_ == end_) {
                return {Kind::end};
            }
            // The last line, without a line feed.
            const std::string_view rest(buffer_.get() + begin_, end_ - begin_);
            consumed_ += rest.size();
            begin_ = end_;
            return {Kind::line, ++number_, withoutCarriageReturn(rest)};
        }
        if (read) {
            return {Kind::more};
        }
        if (begin_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const auto got = input.read(buffer_.get() + end_, maxLine + readSize - end_);
        switch (got.outcome) {
        case ScriptInput::Outcome::bytes:
            end_ += got.count;
            break;
        case ScriptInput::Outcome::nothingNow:
            return {Kind::nothingNow};
        case ScriptInput::Outcome::end:
            ended_ = true;
            break;
        }
    }
}

} // namespace platform::script
