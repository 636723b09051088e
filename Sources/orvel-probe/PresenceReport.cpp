#include "PresenceReport.hpp"

#include "Log.hpp"
#include "ProbeCore/ProbeEvent.hpp"
#include "ProbeCore/Timestamp.hpp"

#include <charconv>
#include <string_view>

namespace probe {
namespace {

constexpr std::string_view idleFlag = "--idle-after=";
constexpr int longestThreshold = 86'400;

std::optional<int> seconds(std::string_view text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    // Digits only: from_chars would take a sign, and "+5" or " 5" are not what the flag says.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || rest != end || value < 1 || value > longestThreshold) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int> idleThreshold(const std::vector<std::string>& arguments,
                                 platform::StandardStreams& streams) {
    std::optional<int> threshold;
    for (const std::string& argument : arguments) {
        if (!argument.starts_with(idleFlag)) {
            continue;
        }
        if (const auto value = seconds(std::string_view(argument).substr(idleFlag.size()))) {
            threshold = value;
        } else {
            log(streams, "Ungültiger Wert für --idle-after (erwartet: ganze Sekunden von 1 bis "
                         "86400), die Option wird ignoriert");
        }
    }
    return threshold;
}

double sensibleIdleStart(double since, double now, double bootTime) {
    const double earliest = bootTime >= 0.0 && bootTime <= now ? bootTime : 0.0;
    if (since > now) {
        return now;
    }
    if (!(since >= earliest)) { // NaN too: no telling when, so as long as it can be
        return earliest;
    }
    return since;
}

PresenceReport::PresenceReport(Token, platform::Platform& platform) : platform_(platform) {}

std::shared_ptr<PresenceReport> PresenceReport::start(platform::Platform& platform,
                                                      int thresholdSeconds) {
    auto report = std::make_shared<PresenceReport>(Token{}, platform);
    platform::Presence* presence = platform.presence;
    const bool idleWatched =
        presence != nullptr &&
        presence->watchIdle(thresholdSeconds, [weak = report->weak_from_this()](
                                                  std::optional<bool> idle, double since) {
            if (const auto self = weak.lock()) {
                self->idleChanged(idle, since);
            }
        });
    if (!idleWatched) {
        report->idleChanged(std::nullopt, 0.0);
    }
    const bool lockWatched =
        presence != nullptr &&
        presence->watchLock([weak = report->weak_from_this()](std::optional<bool> locked) {
            if (const auto self = weak.lock()) {
                self->lockChanged(locked);
            }
        });
    if (!lockWatched) {
        report->lockChanged(std::nullopt);
    }
    return report;
}

void PresenceReport::idleChanged(std::optional<bool> idle, double since) {
    if (!idle) {
        if (!idleUnknownSaid_) {
            idleUnknownSaid_ = true;
            log(platform_.streams, "Leerlauf kann auf diesem Desktop nicht erkannt werden");
        }
        return;
    }
    if (idle_ == idle) {
        return;
    }
    idle_ = idle;
    // Every desktop's idle time passes here, whatever its peer answered.
    platform::MainLoop& loop = platform_.mainLoop;
    write(true, *idle, sensibleIdleStart(since, loop.now(), loop.bootTime()));
}

void PresenceReport::lockChanged(std::optional<bool> locked) {
    if (!locked) {
        if (!lockUnknownSaid_) {
            lockUnknownSaid_ = true;
            log(platform_.streams,
                "Die Bildschirmsperre kann auf diesem Desktop nicht erkannt werden");
        }
        return;
    }
    if (locked_ == locked) {
        return;
    }
    locked_ = locked;
    write(false, *locked, platform_.mainLoop.now());
}

void PresenceReport::write(bool idleLine, bool value, double at) {
    ProbeEvent event{.type = idleLine ? ProbeEvent::Kind::idle : ProbeEvent::Kind::lock,
                     .ts = timestampMilliseconds(at)};
    (idleLine ? event.idle : event.locked) = value;
    try {
        // A stalled host reads the newest state of each kind when it resumes.
        platform_.streams.writeLine(event.jsonLine(),
                                    idleLine ? platform::LineKind::idle : platform::LineKind::lock);
    } catch (const EncodingError&) {
    }
}

} // namespace probe
