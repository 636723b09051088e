// Idle and lock lines, written only when the host asks for them with "--idle-after=SECONDS":
// each change of the desktop's idle or lock state becomes one line, and the first state of each
// follows the status line.
#pragma once

#include "Platform.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace probe {

// The threshold the arguments ask for, in whole seconds from 1 to 86,400. An argument that
// starts with "--idle-after=" and holds anything else is answered with one diagnostic line and
// ignored; the last valid one wins.
[[nodiscard]] std::optional<int> idleThreshold(const std::vector<std::string>& arguments,
                                               platform::StandardStreams& streams);

// When idleness began, as a line may tell it: a desktop's idle time longer than the system has
// been up (Mutter's 2^64 - 1 ms, a clock gone wrong) gives the start of the system, a moment
// after now gives now. bootTime is taken for the epoch when it is no moment before now.
[[nodiscard]] double sensibleIdleStart(double since, double now, double bootTime);

class PresenceReport : public std::enable_shared_from_this<PresenceReport> {
public:
    // Starts both watches; where the desktop can tell neither, one diagnostic line each says so.
    static std::shared_ptr<PresenceReport> start(platform::Platform& platform,
                                                 int thresholdSeconds);

private:
    struct Token {};

public:
    PresenceReport(Token, platform::Platform& platform);

private:
    void idleChanged(std::optional<bool> idle, double since);
    void lockChanged(std::optional<bool> locked);
    void write(bool idleLine, bool value, double at);

    platform::Platform& platform_;
    std::optional<bool> idle_;
    std::optional<bool> locked_;
    bool idleUnknownSaid_ = false;
    bool lockUnknownSaid_ = false;
};

} // namespace probe
