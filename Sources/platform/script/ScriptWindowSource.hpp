// A scripted desktop for hosts' own tests: the windows come from the file or pipe that
// ORVEL_SCRIPT names, one step per line (ScriptLine.hpp), so the real probe runs
// deterministically without a display.
//
// Provides: pid (as scripted), title changes (a step of the same window), window id (the
// script's "window"). Not: browser tabs, the window dump's element tree, idleness, the lock.
#pragma once

#include "ScriptLine.hpp"
#include "common/LineBuffer.hpp"
#include "desktop/ToldWindow.hpp"
#include "posix/Descriptor.hpp"

#include <deque>
#include <memory>
#include <string>

namespace platform::script {

class ScriptWindowSource final : public WindowSource {
public:
    // Opens the script; null when ORVEL_SCRIPT names nothing that can be read. The steps there
    // already and due at once are the desktop's first state. Skipped lines are said on errors.
    static std::unique_ptr<ScriptWindowSource> connect(StandardStreams* errors);

    void start(WindowEvents& events, PollLoop& loop) override;
    std::optional<ActiveWindow> activeWindow() override { return told_.activeWindow(); }
    WindowRead read(WindowId window) override { return told_.read(window); }
    // Every step says its title; nothing to select.
    void watchTitle(WindowId, bool) override {}

private:
    ScriptWindowSource(Descriptor script, StandardStreams* errors);

    // Reads what the script has now and queues its steps.
    bool read();
    // Takes the steps at the front that wait for nothing; true when there were any.
    bool takeDueSteps();
    // Takes every step that is due, then reports once; waits for the next delayed step.
    void advance();

    Descriptor script_;
    StandardStreams* errors_;
    LineBuffer lines_;
    std::string received_;      // what the last read found
    std::size_t readSoFar_ = 0; // a script is read up to a bound
    std::size_t lineNumber_ = 0;
    bool ended_ = false;
    std::deque<Step> steps_;
    ToldActiveWindow told_;
    WindowEvents* events_ = nullptr;
    PollLoop* loop_ = nullptr;
    std::unique_ptr<Timer> delay_;
};

} // namespace platform::script
