// Standard output through the C stream (line-buffered by the entry), standard error through
// one write(2) that cannot raise or block on a buffer.
#pragma once

#include "Platform.hpp"

namespace platform {

class PosixStreams final : public StandardStreams {
public:
    void writeLine(std::string_view line) override;
    void writeError(std::string_view text) override;
};

} // namespace platform
