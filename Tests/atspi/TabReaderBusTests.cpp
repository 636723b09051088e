// The tab reader against an application on a bus of the test's own: a browser's tree, and trees
// that a busy or hostile application serves under a browser's name. What the application was
// asked is counted on its side. Peers that hold a connection (a socket that never takes it, or
// never answers) and launchers that are not the installed one are the test's own too.
#include "AccessibilityBus.hpp"
#include "AccessibilitySwitch.hpp"
#include "AtspiTabs.hpp"
#include "Subprocess.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace platform::atspi {
namespace {

using probe::testing::Subprocess;
using namespace std::chrono_literals;

class TabReaderOnABus : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/orvel-atspi-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        bus_ = std::make_unique<Subprocess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"dbus-daemon",
                                     "--config-file=" + besideFakes("private-bus.conf"), "--nofork",
                                     "--print-address=1"});
        const auto address = bus_->readLines(1, 10s);
        ASSERT_EQ(address.size(), 1U) << bus_->stderrText();
        address_ = address.front();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::setenv("AT_SPI_BUS_ADDRESS", address_.c_str(), 1);
    }

    void TearDown() override {
        if (application_) {
            application_->kill();
        }
        for (const auto& [path, holder] : held_) {
            holder->kill();
            std::remove(path.c_str());
        }
        for (const std::string& copy : launcherCopies_) {
            std::filesystem::remove_all(copy); // left by a launcher that had to be killed
        }
        for (const auto& bus : otherBuses_) {
            bus->kill();
        }
        std::remove((folder_ + "/dbus-daemon").c_str());
        bus_->kill();
        ::unsetenv("AT_SPI_BUS_ADDRESS");
        ::rmdir(folder_.c_str());
    }

    // Starts the application of the kind, which names direct for direct calls, on the test's
    // bus or another; its pid.
    ProcessId serve(const std::string& kind, const std::string& direct = "",
                    const std::string& bus = "") {
        // The environment is inherited, and its first word for a name counts.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", (bus.empty() ? address_ : bus).c_str(), 1);
        application_ = std::make_unique<Subprocess>(
            "/usr/bin/python3",
            std::vector<std::string>{"python3", FAKE_APPLICATION, kind, direct});
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        const auto ready = application_->readLines(1, 20s);
        EXPECT_EQ(ready.size(), 1U) << application_->stderrText();
        if (ready.empty() || ready.front().rfind("ready ", 0) != 0) {
            return 0;
        }
        return static_cast<ProcessId>(std::stoi(ready.front().substr(6)));
    }

    struct Served {
        long calls = -1;
        long late = -1; // answered only after a while
    };
    // What the application answered, once it has ended.
    Served served() {
        application_->closeStdin();
        const auto lines = application_->readLines(1, 20s);
        EXPECT_EQ(lines.size(), 1U) << application_->stderrText();
        Served counted;
        std::istringstream(lines.empty() ? "" : lines[0].substr(7)) >> counted.calls >>
            counted.late;
        return counted;
    }

    // The match rules the bus daemon holds, as dbus-send prints them.
    std::string matchRules() {
        Subprocess ask("/usr/bin/dbus-send",
                       {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.Debug.Stats.GetAllMatchRules"},
                       {"DBUS_SESSION_BUS_ADDRESS=" + address_});
        EXPECT_EQ(ask.waitForExit(10s), 0) << ask.stderrText();
        return ask.restOfStdout();
    }

    static RunningApplication firefox(ProcessId pid) {
        RunningApplication application;
        application.processIdentifier = pid;
        application.bundleIdentifier = "firefox-esr";
        return application;
    }

    // A socket of the kind that held_socket.py makes (full, silent, mute, greeted, flood,
    // huge, chatter); its address.
    std::string hold(const std::string& kind) {
        const std::string path = folder_ + "/held-" + kind;
        auto& holder = held_.emplace_back(
            path,
            std::make_unique<Subprocess>(
                "/usr/bin/python3",
                std::vector<std::string>{"python3", besideFakes("held_socket.py"), kind, path}));
        const auto ready = holder.second->readLines(1, 20s);
        EXPECT_EQ(ready, std::vector<std::string>{"ready"}) << holder.second->stderrText();
        return "unix:path=" + path;
    }

    // A launcher of the accessibility bus on the test's bus (fake_bus_launcher.py), once it owns
    // the name.
    std::unique_ptr<Subprocess> launcher(const std::string& as, const std::string& address,
                                         const std::string& switchState) {
        auto started = std::make_unique<Subprocess>(
            "/usr/bin/python3",
            std::vector<std::string>{"python3", besideFakes("fake_bus_launcher.py"), as, address,
                                     switchState});
        const auto ready = started->readLines(1, 20s);
        EXPECT_EQ(ready.size(), 1U) << started->stderrText();
        if (const auto folder = ready.empty() ? std::string::npos : ready[0].rfind(" /");
            folder != std::string::npos) {
            launcherCopies_.push_back(ready[0].substr(folder + 1));
        }
        return started;
    }

    // The installed dbus-daemon, or a copy of it in the test's folder under /tmp, where anyone
    // may have put it.
    [[nodiscard]] std::string busDaemon(bool copy) const {
        if (!copy) {
            return "/usr/bin/dbus-daemon";
        }
        std::string program = folder_ + "/dbus-daemon";
        std::ofstream(program, std::ios::binary)
            << std::ifstream("/usr/bin/dbus-daemon", std::ios::binary).rdbuf();
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }

    // The address of the bus a launcher started with "run:".
    static std::string launcherBus(Subprocess& launcher) {
        const auto address = launcher.readLines(1, 10s);
        EXPECT_EQ(address.size(), 1U) << launcher.stderrText();
        return address.empty() ? "" : address.front();
    }

    // Another bus of the test's own, run by the program; its address.
    std::string otherBus(const std::string& program) {
        auto& bus = otherBuses_.emplace_back(std::make_unique<Subprocess>(
            program, std::vector<std::string>{"dbus-daemon",
                                              "--config-file=" + besideFakes("private-bus.conf"),
                                              "--nofork", "--print-address=1"}));
        const auto address = bus->readLines(1, 10s);
        EXPECT_EQ(address.size(), 1U) << bus->stderrText();
        return address.empty() ? "" : address.front();
    }

    static std::string besideFakes(const char* name) {
        return (std::filesystem::path(FAKE_APPLICATION).parent_path() / name).string();
    }

    std::string folder_;
    std::string address_;
    std::unique_ptr<Subprocess> bus_;
    std::unique_ptr<Subprocess> application_;
    std::vector<std::pair<std::string, std::unique_ptr<Subprocess>>> held_;
    std::vector<std::string> launcherCopies_;
    std::vector<std::unique_ptr<Subprocess>> otherBuses_;
};

// A read may take 2 s and its last call a quarter of a second more; with a second to spare for
// a busy machine. A liveness check, not a measure: a read held by a peer never ends.
constexpr auto readBound = 3500ms;

// The read on a thread of its own, awaited at most readBound: absent when it holds longer (the
// thread then keeps the reader).
std::optional<TabRead> readWithin(const std::shared_ptr<TabReader>& reader,
                                  const RunningApplication& application, const std::string& title) {
    auto answer = std::make_shared<std::promise<TabRead>>();
    auto read = answer->get_future();
    std::thread([reader, application, title, answer] {
        answer->set_value(reader->activeTab(application, title));
    }).detach();
    if (read.wait_for(readBound) != std::future_status::ready) {
        return std::nullopt;
    }
    return read.get();
}

TEST_F(TabReaderOnABus, ReadsThePageSubscribesToNothingAndConnectsAgainAfterARest) {
    const ProcessId pid = serve("browser");
    ASSERT_NE(pid, 0);
    auto reader = makeTabReader();
    for (int round = 0; round < 2; ++round) {
        const TabRead tab = reader->activeTab(firefox(pid), "Seite — Mozilla Firefox");
        EXPECT_TRUE(tab.url && tab.url->starts_with("https://example.org/seite?")) << round;
        EXPECT_EQ(tab.pageTitle, "Seite") << round;
        EXPECT_EQ(tab.isPrivate, false) << round;
        EXPECT_FALSE(tab.timedOut || tab.treeUnavailable) << round;
        // Nothing the reader does not read may queue for it: no signal of the tree is asked for.
        EXPECT_EQ(matchRules().find("org.a11y.atspi"), std::string::npos) << round;
        reader->rest();
    }
    // Another process's frame is never taken for the browser's.
    const TabRead other = reader->activeTab(firefox(pid + 1), "Seite — Mozilla Firefox");
    EXPECT_FALSE(other.url || other.isPrivate);
}

TEST_F(TabReaderOnABus, AWindowReadAgainUnderTheSameTitleCostsThreeCallsAndTheAddressIsNew) {
    const ProcessId pid = serve("browser");
    ASSERT_NE(pid, 0);
    AtspiTabReader reader;
    const TabRead first = reader.activeTab(firefox(pid), "Seite — Mozilla Firefox");
    const long whole = reader.callsOfLastRead();
    EXPECT_GT(whole, 3);
    for (int poll = 0; poll < 3; ++poll) {
        const TabRead again = reader.activeTab(firefox(pid), "Seite — Mozilla Firefox");
        EXPECT_LE(reader.callsOfLastRead(), 3) << poll;
        EXPECT_TRUE(again.url && again.url != first.url) << poll; // read anew
        EXPECT_EQ(again.pageTitle, "Seite") << poll;
        EXPECT_EQ(again.isPrivate, false) << poll;
    }
    // Another title (a tab switch, a new page): the whole read again. So for another browser.
    reader.activeTab(firefox(pid), "Anders — Mozilla Firefox");
    EXPECT_GT(reader.callsOfLastRead(), 3);
    RunningApplication other = firefox(pid);
    other.bundleIdentifier = "chromium";
    reader.activeTab(other, "Anders — Mozilla Firefox");
    EXPECT_GT(reader.callsOfLastRead(), 3);
}

TEST_F(TabReaderOnABus, APageWithoutANameYetIsReadWholeAgain) {
    const ProcessId pid = serve("loading");
    ASSERT_NE(pid, 0);
    AtspiTabReader reader;
    std::optional<std::string> pageTitle;
    int reads = 0;
    while (!pageTitle && reads < 10) {
        const TabRead tab = reader.activeTab(firefox(pid), "Seite — Mozilla Firefox");
        ++reads;
        if (tab.pageTitle && !tab.pageTitle->empty()) {
            pageTitle = tab.pageTitle;
        } else {
            EXPECT_TRUE(tab.url.has_value()) << reads; // the address is there already
        }
    }
    EXPECT_EQ(pageTitle, "Seite");
    EXPECT_GT(reads, 1); // the page had no name at first
    reader.activeTab(firefox(pid), "Seite — Mozilla Firefox");
    EXPECT_LE(reader.callsOfLastRead(), 3); // remembered once it has its name
}

TEST_F(TabReaderOnABus, ASocketOfAnotherProcessIsNotTakenForTheApplications) {
    const ProcessId pid = serve("elsewhere");
    ASSERT_NE(pid, 0);
    AtspiTabReader reader;
    for (int poll = 0; poll < 2; ++poll) {
        const TabRead tab = reader.activeTab(firefox(pid), "Seite — Mozilla Firefox");
        EXPECT_TRUE(tab.url && tab.url->starts_with("https://example.org/seite?")) << poll;
    }
    // Every call went through the bus to the application itself.
    EXPECT_GE(served().calls, 10);
}

TEST(DirectAddress, OnlyOneLocalSocket) {
    struct Case {
        const char* address;
        bool taken;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/at-spi/socket-42", true},
        {"unix:abstract=/tmp/dbus-42", true},
        {"unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef", true}, // a bus
        {"unixexec:path=/bin/sh,guid=0123456789abcdef", false},
        {"unixexec:path=/bin/sh,argv1=-c", false}, // a program to run
        {"tcp:host=198.51.100.7,port=4000", false},
        {"unix:path=/a;tcp:host=198.51.100.7,port=4000", false}, // alternatives
        {"unix:tmpdir=/tmp", false},                             // a server's address
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLocalSocketAddress(c.address), c.taken) << c.address;
    }
}

TEST_F(TabReaderOnABus, ATreeOfEndlessChildrenCostsAThousandNodesAtMost) {
    const ProcessId pid = serve("endless");
    ASSERT_NE(pid, 0);
    const TabRead tab = makeTabReader()->activeTab(firefox(pid), "Endlos — Mozilla Firefox");
    EXPECT_FALSE(tab.url || tab.pageTitle);
    // A thousand children asked for, and for each at most its role and its number of children,
    // besides the few calls that find the frame.
    EXPECT_LE(served().calls, 3100);
}

TEST_F(TabReaderOnABus, WindowsThatAnswerSlowlyCostTwoSecondsInAll) {
    const ProcessId pid = serve("slow");
    ASSERT_NE(pid, 0);
    const TabRead tab = makeTabReader()->activeTab(firefox(pid), "Bericht — Mozilla Firefox");
    EXPECT_FALSE(tab.url || tab.isPrivate);
    EXPECT_TRUE(tab.timedOut);
    // 240 ms per call: what fits in the two seconds of a read, and the call under way.
    const Served counted = served();
    EXPECT_GE(counted.late, 1);
    EXPECT_LE(counted.late, 2000 / 240 + 1);
}

// Whatever a socket does to whoever connects (a backlog without room, no accept, no word, a
// Hello never answered, bytes without end, a message of 64 MiB, signals without end and no
// answer), a read costs its bound at most, and a direct socket of the application that holds is
// passed over for calls through the bus.
TEST_F(TabReaderOnABus, SocketsThatHoldTheConnectionCostAReadItsBoundAtMost) {
    struct Kind {
        const char* name;
        bool holds; // until the time is up; the others fail at once
    };
    const Kind kinds[] = {{"full", true},   {"silent", true}, {"mute", true},   {"greeted", true},
                          {"flood", false}, {"huge", false},  {"chatter", true}};
    for (const auto& [name, holds] : kinds) {
        const std::string kind = name;
        const std::string held = hold(kind);
        for (const std::string where : {"accessibility bus", "session bus"}) {
            if (where == "accessibility bus") {
                ::setenv("AT_SPI_BUS_ADDRESS", held.c_str(), 1);
            } else {
                ::unsetenv("AT_SPI_BUS_ADDRESS");
                ::setenv("DBUS_SESSION_BUS_ADDRESS", held.c_str(), 1);
            }
            const auto tab = readWithin(makeTabReader(), firefox(4242), "Seite — Mozilla Firefox");
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
            ::setenv("AT_SPI_BUS_ADDRESS", address_.c_str(), 1);
            ASSERT_TRUE(tab.has_value()) << kind << " as the " << where;
            // Late, not without a tree: nothing may be said of the desktop's accessibility.
            EXPECT_EQ(tab->timedOut, holds) << kind << " as the " << where;
            EXPECT_EQ(tab->treeUnavailable, !holds) << kind << " as the " << where;
            EXPECT_FALSE(tab->url) << kind << " as the " << where;
        }
        const ProcessId pid = serve("browser", held);
        ASSERT_NE(pid, 0);
        const auto tab = readWithin(makeTabReader(), firefox(pid), "Seite — Mozilla Firefox");
        ASSERT_TRUE(tab.has_value()) << kind << " as the application's own socket";
        EXPECT_TRUE(tab->url && tab->url->starts_with("https://example.org/seite?")) << kind;
        application_->kill();
    }
}

// Whoever owns org.a11y.Bus first names the accessibility bus, unless the host named it
// (AT_SPI_BUS_ADDRESS): only the launcher the system installed is believed, in what it names
// and in what it says of the switch. A launcher that does not answer costs a call's time.
TEST_F(TabReaderOnABus, OnlyTheInstalledLauncherNamesTheAccessibilityBus) {
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    struct Case {
        const char* as;
        bool answers;
        const char* switchState;
        bool read;                       // the forged or real bus is read
        std::optional<bool> switchedOff; // as the probe believes it
    };
    const Case cases[] = {
        {"installed", true, "on", true, false},
        {"installed", false, "off", false, true},
        {"squatter", true, "off", false, std::nullopt}, // a copy under /tmp
        {"plain", true, "off", false, std::nullopt},    // python3, not the launcher
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.as) + (c.answers ? "" : ", never answering");
        // The installed launcher names the bus it runs; the others name the test's, where the
        // browser answers all the same.
        const bool runsBus = c.answers && std::string_view(c.as) == "installed";
        const auto owner = launcher(c.as,
                                    runsBus     ? "run:/usr/bin/dbus-daemon"
                                    : c.answers ? address_
                                                : "never",
                                    c.switchState);
        const ProcessId pid = serve("browser", "", runsBus ? launcherBus(*owner) : address_);
        ASSERT_NE(pid, 0) << label;
        const auto tab = readWithin(makeTabReader(), firefox(pid), "Seite — Mozilla Firefox");
        ASSERT_TRUE(tab.has_value()) << label;
        EXPECT_EQ(tab->url.has_value(), c.read) << label;
        EXPECT_EQ(tab->isPrivate.has_value(), c.read) << label;
        EXPECT_EQ(accessibilitySwitchedOff(std::chrono::steady_clock::now() + 2s), c.switchedOff)
            << label;
        owner->closeStdin(); // gives up the name, and takes its copy with it
        EXPECT_EQ(owner->waitForExit(10s), 0) << label << owner->stderrText();
        application_->kill();
    }
}

// The launcher names a socket that any process of the user may bind in the bus's place (once the
// bus has gone, or by replacing its file), or run a bus daemon of its own on: only the bus the
// launcher started, with a bus daemon the system installed, is believed there. Where the host
// names the bus (AT_SPI_BUS_ADDRESS), its word stands.
TEST_F(TabReaderOnABus, WhereTheLauncherPointsOnlyItsOwnInstalledBusDaemonIsBelieved) {
    struct Case {
        const char* label;
        bool copy;
        bool launcherRunsIt;
        bool hostNamesIt;
        bool read;
    };
    const Case cases[] = {
        {"dbus-daemon, run and named by the launcher", false, true, false, true},
        {"a copy of dbus-daemon under /tmp, run and named by the launcher", true, true, false,
         false},
        {"dbus-daemon run by another process, named by the launcher", false, false, false, false},
        {"a copy of dbus-daemon under /tmp, named by the host", true, false, true, true},
    };
    for (const Case& c : cases) {
        const std::string program = busDaemon(c.copy);
        std::string bus;
        std::unique_ptr<Subprocess> owner;
        if (c.launcherRunsIt) {
            owner = launcher("installed", "run:" + program, "on");
            bus = launcherBus(*owner);
        } else {
            bus = otherBus(program);
            owner = launcher("installed", bus, "on");
        }
        ASSERT_FALSE(bus.empty()) << c.label;
        if (c.hostNamesIt) {
            ::setenv("AT_SPI_BUS_ADDRESS", bus.c_str(), 1);
        } else {
            ::unsetenv("AT_SPI_BUS_ADDRESS");
        }
        const ProcessId pid = serve("browser", "", bus);
        ASSERT_NE(pid, 0) << c.label;
        const auto tab = readWithin(makeTabReader(), firefox(pid), "Seite — Mozilla Firefox");
        ASSERT_TRUE(tab.has_value()) << c.label;
        EXPECT_EQ(tab->url.has_value(), c.read) << c.label;
        EXPECT_EQ(tab->isPrivate.has_value(), c.read) << c.label;
        owner->closeStdin(); // gives up the name, and takes its copy and its bus with it
        EXPECT_EQ(owner->waitForExit(10s), 0) << c.label << owner->stderrText();
        application_->kill();
    }
}

} // namespace
} // namespace platform::atspi
