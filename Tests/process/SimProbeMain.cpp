// The real entry on the simulated desktop, so that flags, pipes, end of input and exit status
// are tested on a real process. ORVEL_SIM_SCENARIO picks the desktop:
//   desktop (default)  Terminal frontmost with a titled window; Notes is activated once the
//                      main loop runs
//   empty              no frontmost application
//   untrusted          like desktop, without the accessibility permission
#include "Entry.hpp"
#include "SimDesktop.hpp"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* chosen = std::getenv("ORVEL_SIM_SCENARIO");
    const std::string scenario = chosen != nullptr ? chosen : "desktop";

    sim::SimDesktop desktop(true);
    sim::App& terminal = desktop.addApp(100, "com.apple.Terminal", "Terminal");
    const sim::NodePtr shell = desktop.addWindow(terminal, "~ \xE2\x80\x94 zsh");
    terminal.element->attributes["AXFocusedWindow"] = shell;
    desktop.addChild(shell, "text")->attributes["AXRole"] = std::string("AXTextArea");
    sim::App& notes = desktop.addApp(200, "com.apple.Notes", "Notizen");
    notes.element->attributes["AXFocusedWindow"] = desktop.addWindow(notes, "Einkauf");

    if (scenario != "empty") {
        desktop.setFrontmost(&terminal);
        desktop.onRun.push_back([&] { desktop.activate(notes); });
    }
    desktop.trusted = scenario != "untrusted";

    const std::vector<std::string> arguments(argv, argv + argc);
    auto platform = desktop.platform();
    return probe::runEntry(arguments, platform);
}
