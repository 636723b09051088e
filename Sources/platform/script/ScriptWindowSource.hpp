// A scripted desktop for hosts' own tests: the windows come from the file or pipe that
// ORVEL_SCRIPT names, one step per line (ScriptLine.hpp), so the real probe runs
// deterministically without a display. The script is read as its steps come due, one step
// ahead: whatever it holds, the probe holds little of it.
//
// Provides: pid (as scripted), title changes (a step of the same window), window id (the
// script's "window"). Not: browser tabs, the window dump's element tree, idleness, the lock.
#pragma once

#include "ScriptInput.hpp"
#include "ScriptLine.hpp"
#include "ScriptLines.hpp"
#include "desktop/ToldWindow.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::script {

class ScriptWindowSource final : public WindowSource {
public:
    // Opens the script; null when ORVEL_SCRIPT names nothing that can be read as one. The
    // steps there already and due at once are the desktop's first state, as far as about the
    // first 256 KiB of the script reach (one turn's share): those further on come on the
    // loop's first turns, and --once reports none of them. Skipped lines are said on errors.
    static std::unique_ptr<ScriptWindowSource> connect(StandardStreams* errors);

    void start(WindowEvents& events, PollLoop& loop) override;
    std::optional<ActiveWindow> activeWindow() override { return told_.activeWindow(); }
    WindowRead read(WindowId window) override { return told_.read(window); }
    // Every step says its title; nothing to select.
    void watchTitle(WindowId, bool) override {}

private:
    ScriptWindowSource(ScriptInput input, StandardStreams* errors);

    // Why play stopped.
    enum class Pause {
        step,   // the step in front waits for its time
        input,  // the script has nothing more now
        budget, // this turn read its share of the script; the next goes on
        end,    // the script is over, or given up
    };
    // Takes the steps that are due, reading at most about budget bytes of the script; played
    // says whether any was taken.
    Pause play(std::uint64_t budget, bool& played);
    // One turn of the loop: plays what is due, reports once, then waits for the step's time or
    // for more of the script. True when the loop is to turn again at once.
    bool turn();
    // A line that is no step: the first is said, the others counted.
    void skip(std::uint64_t number, std::string_view reason, std::uint64_t bytes);
    // The script is done, or given up: the count of skipped lines is said, and nothing more is
    // read.
    void finish(bool givenUp);
    // The bytes of every line skipped so far.
    [[nodiscard]] std::uint64_t skippedBytes() const {
        return skippedLineBytes_ + lines_.dropped();
    }

    ScriptInput input_;
    ScriptLines lines_;
    StandardStreams* errors_;
    std::optional<Step> next_; // read, not yet taken
    bool ended_ = false;
    std::uint64_t skipped_ = 0;          // lines skipped
    std::uint64_t lastSkipped_ = 0;      // the last one's number
    std::uint64_t skippedLineBytes_ = 0; // their bytes, but for lines too long (lines_.dropped)
    std::uint64_t skippedAtStep_ = 0;    // skippedBytes() when the last step was read
    ToldActiveWindow told_;
    WindowEvents* events_ = nullptr;
    PollLoop* loop_ = nullptr;
    std::unique_ptr<Timer> delay_;
};

} // namespace platform::script
