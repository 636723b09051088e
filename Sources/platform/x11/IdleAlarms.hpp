// Idleness on X11 from the SYNC extension's IDLETIME counter, the way desktop toolkits watch
// it: one alarm fires when the counter rises through the threshold (idle), another when input
// resets it below (active again). The server wakes the probe only for those two crossings; the
// screensaver extension is left alone, since its timeout is the user's own setting.
#pragma once

#include "Platform.hpp"

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace platform::x11 {

class IdleAlarms {
public:
    // Null when the server has no SYNC extension or no IDLETIME counter. Tells the state at
    // the start before it returns; now() is the wall clock.
    static std::unique_ptr<IdleAlarms> create(xcb_connection_t* connection, double thresholdSeconds,
                                              std::function<double()> now,
                                              Presence::IdleHandler handler);
    ~IdleAlarms();
    IdleAlarms(const IdleAlarms&) = delete;
    IdleAlarms& operator=(const IdleAlarms&) = delete;

    // True when the event was one of these alarms'.
    bool handle(const void* event); // an xcb_generic_event_t

private:
    struct Token {};

public:
    IdleAlarms(Token, xcb_connection_t* connection, std::uint8_t firstEvent, std::uint32_t counter,
               std::int64_t thresholdMs, std::function<double()> now,
               Presence::IdleHandler handler);

private:
    void arm(std::uint32_t alarm, bool rising, bool create);
    void tell(bool idle, std::int64_t idleMs);

    xcb_connection_t* connection_;
    std::uint8_t firstEvent_;
    std::uint32_t counter_;
    std::int64_t thresholdMs_;
    std::function<double()> now_;
    Presence::IdleHandler handler_;
    std::uint32_t idleAlarm_ = 0;
    std::uint32_t returnAlarm_ = 0;
    bool idle_ = false;
};

} // namespace platform::x11
