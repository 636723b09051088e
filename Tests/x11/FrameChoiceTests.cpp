// Which accessibility frame answers for the focused window, where several may claim it.
#include "AtspiLibrary.hpp"

#include <gtest/gtest.h>

namespace platform::atspi {
namespace {

TEST(FrameChoice, ActiveBeforeTitledAndNeverAFrameOfAnotherProcess) {
    struct Case {
        const char* what;
        std::vector<FrameCandidate> candidates;
        bool oneProcess;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"none", {}, true, std::nullopt},
        {"titled only", {{7, false}}, true, 0},
        {"active after titled", {{7, false}, {7, true}}, true, 1},
        {"first active", {{7, true}, {7, true}}, true, 0},
        // A second process serving a frame of the same title, or one marked active: which is
        // the browser's cannot be told, so neither.
        {"two processes", {{7, true}, {8, false}}, true, std::nullopt},
        {"two processes, both active", {{8, true}, {7, true}}, true, std::nullopt},
        {"any process will do", {{8, false}, {7, true}}, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseFrame(c.candidates, c.oneProcess), c.chosen) << c.what;
    }
}

} // namespace
} // namespace platform::atspi
