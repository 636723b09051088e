#include "IdleAlarms.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <xcb/sync.h>
#include <xcb/xcb.h>

namespace platform::x11 {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

std::int64_t toInt64(xcb_sync_int64_t value) {
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(value.hi)) << 32U) | value.lo);
}

xcb_sync_int64_t fromInt64(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return {static_cast<std::int32_t>(bits >> 32U), static_cast<std::uint32_t>(bits)};
}

// The counters are read from the reply's bytes: each is 14 bytes and its name, padded to a
// multiple of four, and libxcb-sync's iterator steps over the padding wrongly.
std::uint32_t idleTimeCounter(xcb_connection_t* connection) {
    const Reply<xcb_sync_list_system_counters_reply_t> counters(xcb_sync_list_system_counters_reply(
        connection, xcb_sync_list_system_counters(connection), nullptr));
    if (!counters) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(counters.get());
    const std::size_t end = 32 + std::size_t{counters->length} * 4;
    std::size_t at = 32;
    constexpr std::size_t head = 14; // counter, resolution, name length
    for (std::uint32_t i = 0; i < counters->counters_len && at + head <= end; ++i) {
        std::uint32_t counter = 0;
        std::uint16_t nameLength = 0;
        std::memcpy(&counter, bytes + at, sizeof counter);
        std::memcpy(&nameLength, bytes + at + 12, sizeof nameLength);
        if (at + head + nameLength > end) {
            break;
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes + at + head), nameLength);
        if (name == "IDLETIME") {
            return counter;
        }
        at += (head + nameLength + 3) & ~std::size_t{3};
    }
    return 0;
}

} // namespace

std::unique_ptr<IdleAlarms> IdleAlarms::create(xcb_connection_t* connection,
                                               double thresholdSeconds, std::function<double()> now,
                                               Presence::IdleHandler handler) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_sync_id);
    if (extension == nullptr || extension->present == 0) {
        return nullptr;
    }
    const Reply<xcb_sync_initialize_reply_t> version(xcb_sync_initialize_reply(
        connection, xcb_sync_initialize(connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
        nullptr));
    const std::uint32_t counter = version ? idleTimeCounter(connection) : 0;
    if (counter == 0) {
        return nullptr;
    }
    const Reply<xcb_sync_query_counter_reply_t> value(xcb_sync_query_counter_reply(
        connection, xcb_sync_query_counter(connection, counter), nullptr));
    if (!value) {
        return nullptr;
    }
    auto alarms = std::make_unique<IdleAlarms>(Token{}, connection, extension->first_event, counter,
                                               static_cast<std::int64_t>(thresholdSeconds * 1000.0),
                                               std::move(now), std::move(handler));
    alarms->idleAlarm_ = xcb_generate_id(connection);
    alarms->returnAlarm_ = xcb_generate_id(connection);
    alarms->arm(alarms->idleAlarm_, true, true);
    alarms->arm(alarms->returnAlarm_, false, true);
    const std::int64_t idleMs = toInt64(value->counter_value);
    alarms->idle_ = idleMs >= alarms->thresholdMs_;
    alarms->tell(alarms->idle_, alarms->idle_ ? idleMs : 0);
    xcb_flush(connection);
    return alarms;
}

IdleAlarms::IdleAlarms(Token, xcb_connection_t* connection, std::uint8_t firstEvent,
                       std::uint32_t counter, std::int64_t thresholdMs, std::function<double()> now,
                       Presence::IdleHandler handler)
    : connection_(connection), firstEvent_(firstEvent), counter_(counter),
      thresholdMs_(thresholdMs), now_(std::move(now)), handler_(std::move(handler)) {}

IdleAlarms::~IdleAlarms() {
    xcb_sync_destroy_alarm(connection_, idleAlarm_);
    xcb_sync_destroy_alarm(connection_, returnAlarm_);
    xcb_flush(connection_);
}

// Rising: fires when the counter goes from below the threshold to at or above it. Falling: when
// it goes from at or above to below, which only input does. A triggered alarm with no delta may
// go inactive, so each is armed again after it fires.
void IdleAlarms::arm(std::uint32_t alarm, bool rising, bool create) {
    xcb_sync_create_alarm_value_list_t values{};
    values.counter = counter_;
    values.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
    values.value = fromInt64(thresholdMs_);
    values.testType =
        rising ? XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION : XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
    values.delta = fromInt64(0);
    values.events = 1;
    const std::uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                               XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    if (create) {
        xcb_sync_create_alarm_aux(connection_, alarm, mask, &values);
        return;
    }
    xcb_sync_change_alarm_value_list_t changed{};
    changed.counter = values.counter;
    changed.valueType = values.valueType;
    changed.value = values.value;
    changed.testType = values.testType;
    changed.delta = values.delta;
    changed.events = values.events;
    xcb_sync_change_alarm_aux(connection_, alarm, mask, &changed);
}

bool IdleAlarms::handle(const void* event) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    if ((generic->response_type & 0x7F) != firstEvent_ + XCB_SYNC_ALARM_NOTIFY) {
        return false;
    }
    const auto& notify = *static_cast<const xcb_sync_alarm_notify_event_t*>(event);
    if (notify.alarm != idleAlarm_ && notify.alarm != returnAlarm_) {
        return false;
    }
    if (notify.state == XCB_SYNC_ALARMSTATE_DESTROYED) {
        return true;
    }
    // Only the alarm of the state's way out counts: the other one may still speak of the moment
    // it was armed (a rising alarm armed again reports the crossing input has just undone).
    const std::uint32_t expected = idle_ ? returnAlarm_ : idleAlarm_;
    if (notify.alarm != expected) {
        return true;
    }
    idle_ = !idle_;
    arm(idle_ ? returnAlarm_ : idleAlarm_, !idle_, false);
    tell(idle_, idle_ ? toInt64(notify.counter_value) : 0);
    return true;
}

// Idle: since the last input, idleMs ago. Active: now, at the start or as input comes.
void IdleAlarms::tell(bool idle, std::int64_t idleMs) {
    handler_(idle, now_() - static_cast<double>(idleMs) / 1000.0);
}

} // namespace platform::x11
