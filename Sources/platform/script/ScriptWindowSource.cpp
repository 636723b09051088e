#include "ScriptWindowSource.hpp"

#include "Log.hpp"
#include "posix/PollLoop.hpp"

#include <cstdlib>
#include <fcntl.h>

namespace platform::script {
namespace {

// No step comes near this; a longer line is cut there and then skipped as no JSON.
constexpr std::size_t maxLine = 64U << 10U;
// Read at once; a script beyond this is cut there.
constexpr std::size_t maxScript = 64U << 20U;

} // namespace

std::unique_ptr<ScriptWindowSource> ScriptWindowSource::connect(StandardStreams* errors) {
    const char* path = std::getenv("ORVEL_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    // Non-blocking: a pipe without a writer yet must not hold the probe's start.
    Descriptor script(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!script) {
        return nullptr;
    }
    std::unique_ptr<ScriptWindowSource> source(new ScriptWindowSource(std::move(script), errors));
    source->read();
    source->takeDueSteps();
    source->told_.takeAsReported();
    return source;
}

ScriptWindowSource::ScriptWindowSource(Descriptor script, StandardStreams* errors)
    : script_(std::move(script)), errors_(errors), lines_(maxLine) {}

void ScriptWindowSource::start(WindowEvents& events, PollLoop& loop) {
    events_ = &events;
    loop_ = &loop;
    if (!ended_) {
        loop.addSource(script_.get(), [this] {
            if (ended_ || !read()) {
                return false;
            }
            advance();
            return true;
        });
    }
    advance();
}

bool ScriptWindowSource::read() {
    received_.clear();
    const auto drained = script_.drainInto(received_, maxScript - readSoFar_);
    readSoFar_ += received_.size();
    lines_.append(received_);
    const bool atEnd = drained.closed;
    if (drained.overLimit && errors_ != nullptr) {
        probe::log(*errors_, "ORVEL_SCRIPT ist länger als 64 MiB, der Rest wird ignoriert");
    }
    while (auto line = atEnd ? lines_.nextOrRest() : lines_.next()) {
        ++lineNumber_;
        if (line->find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        auto parsed = parseLine(*line);
        if (auto* step = std::get_if<Step>(&parsed)) {
            steps_.push_back(std::move(*step));
        } else if (errors_ != nullptr) {
            probe::log(*errors_, "ORVEL_SCRIPT, Zeile " + std::to_string(lineNumber_) +
                                     " übersprungen: " + std::get<std::string>(parsed));
        }
    }
    if (atEnd) {
        // The script is done: the desktop stays as its last step left it.
        ended_ = true;
        if (loop_ != nullptr) {
            loop_->forgetDescriptor(script_.get());
        }
    }
    return drained.any || atEnd;
}

bool ScriptWindowSource::takeDueSteps() {
    bool took = false;
    while (!steps_.empty() && steps_.front().delaySeconds == 0) {
        told_.set(std::move(steps_.front().window));
        steps_.pop_front();
        took = true;
    }
    return took;
}

void ScriptWindowSource::advance() {
    if (delay_) {
        return; // the step in front waits for its time
    }
    if (takeDueSteps()) {
        told_.report(*events_);
    }
    if (!steps_.empty()) {
        // Counted from now: the wait is the step's own, and it is waited once.
        const double seconds = std::exchange(steps_.front().delaySeconds, 0);
        delay_ = loop_->scheduleRepeatingTimer(seconds, [this] {
            delay_.reset();
            advance();
        });
    }
}

} // namespace platform::script
