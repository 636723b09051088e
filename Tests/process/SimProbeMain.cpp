// The real entry on the simulated desktop, so that flags, pipes, end of input and exit status
// are tested on a real process. ORVEL_SIM_SCENARIO picks the desktop:
//   desktop (default)  Terminal frontmost with a titled window; Notes is activated once the
//                      main loop runs
//   empty              no frontmost application
//   untrusted          like desktop, without the accessibility permission
//   hung-script        Safari frontmost, whose tab script never returns (a consent dialog
//                      nobody answers): the main thread blocks in the first refresh
//   away               like desktop, with the session locked and no input for ten minutes
#include "Entry.hpp"
#include "SimDesktop.hpp"
#include "StdinWatcher.hpp"
#include "posix/ProcessStart.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    platform::openMissingStandardDescriptors();
    platform::restoreDefaultBrokenPipeSignal();
    const char* chosen = std::getenv("ORVEL_SIM_SCENARIO");
    const std::string scenario = chosen != nullptr ? chosen : "desktop";

    platform::sim::SimDesktop desktop(true);
    platform::sim::App& terminal = desktop.addApp(100, "com.apple.Terminal", "Terminal");
    const platform::sim::NodePtr shell = desktop.addWindow(terminal, "~ \xE2\x80\x94 zsh");
    terminal.element->attributes["AXFocusedWindow"] = shell;
    desktop.addChild(shell, "text")->attributes["AXRole"] = std::string("AXTextArea");
    platform::sim::App& notes = desktop.addApp(200, "com.apple.Notes", "Notizen");
    notes.element->attributes["AXFocusedWindow"] = desktop.addWindow(notes, "Einkauf");

    platform::sim::App& safari = desktop.addApp(300, "com.apple.Safari", "Safari");
    safari.element->attributes["AXFocusedWindow"] = desktop.addWindow(safari, "Start");
    desktop.scriptAnswers["com.apple.Safari"] = []() -> platform::ScriptOutcome {
        while (true) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    };

    if (scenario == "hung-script") {
        desktop.setFrontmost(&safari);
    } else if (scenario != "empty") {
        desktop.setFrontmost(&terminal);
        desktop.onRun.push_back([&] { desktop.activate(notes); });
    }
    desktop.trusted = scenario != "untrusted";
    if (scenario == "away") {
        desktop.locked = true;
        desktop.advance(600.0);
    }

    const std::vector<std::string> arguments(argv, argv + argc);
    auto platform = desktop.platform();
    static probe::StdinWatcher watcher;
    return probe::runEntry(arguments, platform, watcher);
}
