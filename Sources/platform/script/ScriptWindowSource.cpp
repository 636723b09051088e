#include "ScriptWindowSource.hpp"

#include "Log.hpp"
#include "posix/PollLoop.hpp"

#include <cstdlib>
#include <string>
#include <utility>

namespace platform::script {
namespace {

// One turn of the loop, and the first state, read at most about this much of the script (some
// 20,000 steps): a long run of steps without a delay holds neither the loop nor --once.
constexpr std::uint64_t turnBytes = std::uint64_t{256} << 10U;
// Skipped lines (not blank ones) that add up to this with no step among them give the script
// up: what yields no step for so long (a binary file, /dev/zero) is no script, and reading on
// would only cost time. A step between starts the count anew: a long-lived pipe with a bad
// line now and then stays a script.
constexpr std::uint64_t maxSkipped = std::uint64_t{64} << 20U;

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::unique_ptr<ScriptWindowSource> ScriptWindowSource::connect(StandardStreams* errors) {
    const char* path = std::getenv("ORVEL_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    auto input = ScriptInput::open(path);
    if (!input) {
        return nullptr;
    }
    std::unique_ptr<ScriptWindowSource> source(new ScriptWindowSource(std::move(*input), errors));
    bool played = false;
    source->play(turnBytes, played);
    source->told_.takeAsReported();
    return source;
}

ScriptWindowSource::ScriptWindowSource(ScriptInput input, StandardStreams* errors)
    : input_(std::move(input)), errors_(errors) {}

void ScriptWindowSource::start(WindowEvents& events, PollLoop& loop) {
    events_ = &events;
    loop_ = &loop;
    // The first turn goes on where the first state stopped: the step in front waits for its
    // time, or more of the script is read. A script over by then left no step behind.
    if (!ended_) {
        loop.addSource(input_.descriptor(), [this] { return turn(); });
    }
}

ScriptWindowSource::Pause ScriptWindowSource::play(std::uint64_t budget, bool& played) {
    const std::uint64_t start = lines_.consumed();
    while (true) {
        if (next_) {
            if (next_->delaySeconds > 0) {
                return Pause::step;
            }
            told_.set(std::move(next_->window));
            next_.reset();
            played = true;
        }
        if (ended_) {
            return Pause::end;
        }
        if (skippedBytes() - skippedAtStep_ > maxSkipped) {
            finish(true);
            return Pause::end;
        }
        if (lines_.consumed() - start >= budget) {
            return Pause::budget;
        }
        const auto next = lines_.next(input_);
        switch (next.kind) {
        case ScriptLines::Kind::line:
            if (!blank(next.text)) {
                auto parsed = parseLine(next.text);
                if (auto* step = std::get_if<Step>(&parsed)) {
                    next_ = std::move(*step);
                    skippedAtStep_ = skippedBytes();
                } else {
                    skip(next.number, std::get<std::string>(parsed), next.text.size());
                }
            }
            break;
        case ScriptLines::Kind::tooLong:
            skip(next.number, "länger als 64 KiB", 0); // its bytes are counted as dropped
            break;
        case ScriptLines::Kind::more:
            break;
        case ScriptLines::Kind::nothingNow:
            return Pause::input;
        case ScriptLines::Kind::end:
            finish(false);
            return Pause::end;
        }
    }
}

bool ScriptWindowSource::turn() {
    if (delay_) {
        return false; // the step in front waits for its time
    }
    bool played = false;
    const Pause pause = play(turnBytes, played);
    if (played) {
        told_.report(*events_);
    }
    switch (pause) {
    case Pause::step: {
        loop_->waitOn(input_.descriptor(), false);
        // Counted from now: the wait is the step's own, and it is waited once.
        const double seconds = std::exchange(next_->delaySeconds, 0);
        delay_ = loop_->scheduleRepeatingTimer(seconds, [this] {
            delay_.reset();
            turn();
        });
        return played;
    }
    case Pause::input:
        loop_->waitOn(input_.descriptor(), true);
        return played;
    case Pause::budget:
        return true;
    case Pause::end:
        return played;
    }
    return played;
}

void ScriptWindowSource::skip(std::uint64_t number, std::string_view reason, std::uint64_t bytes) {
    skippedLineBytes_ += bytes;
    lastSkipped_ = number;
    if (skipped_++ == 0 && errors_ != nullptr) {
        probe::log(*errors_, "ORVEL_SCRIPT, Zeile " + std::to_string(number) +
                                 " übersprungen: " + std::string(reason));
    }
}

void ScriptWindowSource::finish(bool givenUp) {
    ended_ = true;
    if (errors_ != nullptr && skipped_ > 1) {
        const std::uint64_t more = skipped_ - 1;
        probe::log(*errors_, "ORVEL_SCRIPT: " + std::to_string(more) +
                                 (more == 1 ? " weitere Zeile" : " weitere Zeilen") +
                                 " übersprungen, zuletzt Zeile " + std::to_string(lastSkipped_));
    }
    if (errors_ != nullptr && givenUp) {
        probe::log(*errors_, "ORVEL_SCRIPT: mehr als 64 MiB übersprungen, der Rest wird nicht "
                             "gelesen");
    }
    if (loop_ != nullptr) {
        loop_->forgetDescriptor(input_.descriptor());
    }
    // A writer still writing learns that nobody reads.
    input_.close();
}

} // namespace platform::script
