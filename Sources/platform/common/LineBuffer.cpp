#include "LineBuffer.hpp"

namespace platform {

void LineBuffer::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!skipping_) {
            const std::size_t room = maxLine_ - partial_.size();
            if (piece.size() > room) {
                partial_.append(piece.substr(0, room));
                lines_.push_back(std::move(partial_));
                partial_.clear();
                skipping_ = true;
            } else {
                partial_.append(piece);
            }
        }
        if (end == std::string_view::npos) {
            return;
        }
        if (!skipping_) {
            lines_.push_back(std::move(partial_));
            partial_.clear();
        }
        skipping_ = false;
        bytes.remove_prefix(end + 1);
    }
}

std::optional<std::string> LineBuffer::next() {
    if (lines_.empty()) {
        return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> LineBuffer::nextOrRest() {
    if (auto line = next()) {
        return line;
    }
    if (partial_.empty() || skipping_) {
        return std::nullopt;
    }
    std::string line = std::move(partial_);
    partial_.clear();
    return line;
}

} // namespace platform
