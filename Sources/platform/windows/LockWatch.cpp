#include "LockWatch.hpp"

namespace platform::windows {

LockWatch::LockWatch(MainLoop& loop, Calls calls, Presence::LockHandler handler)
    : loop_(loop), calls_(std::move(calls)), handler_(std::move(handler)) {}

void LockWatch::start() {
    attempt();
    if (!(registered_ && said_) && attempts_ < maxAttempts) {
        retry_ = loop_.scheduleRepeatingTimer(retrySeconds, [this] { attempt(); });
    }
}

void LockWatch::attempt() {
    ++attempts_;
    if (!registered_) {
        registered_ = calls_.registerForChanges();
    }
    // Read after registering, so that a change between the two is not lost.
    if (registered_ && !said_) {
        if (const std::optional<bool> locked = calls_.readState()) {
            said_ = true;
            handler_(*locked);
        }
    }
    if (registered_ && said_) {
        retry_.reset();
        return;
    }
    if (attempts_ >= maxAttempts) {
        retry_.reset();
        if (!registered_) {
            handler_(std::nullopt); // no notifications will come: the lock cannot be told
        }
        // Registered with the state still unknown: the first notification will tell it.
    }
}

void LockWatch::changed(bool locked) {
    said_ = true;
    retry_.reset();
    handler_(locked);
}

} // namespace platform::windows
