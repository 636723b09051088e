// Which accessibility frame answers for the focused window, where several may claim it.
#include "FrameSearch.hpp"

#include <gtest/gtest.h>

namespace platform::atspi {
namespace {

TEST(FrameChoice, TitledBeforeActiveAndNeverAFrameOfAnotherProcess) {
    struct Case {
        const char* what;
        std::vector<FrameCandidate> candidates; // pid, titled, active
        bool oneProcess;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"none", {}, true, std::nullopt},
        {"titled only", {{7, true, false}}, true, 0},
        {"active only", {{7, false, true}}, true, 0},
        // A new window is focused before the browser marks it active: the old one still is.
        {"titled before active", {{7, false, true}, {7, true, false}}, true, 1},
        {"of two titled, the active", {{7, true, false}, {7, true, true}}, true, 1},
        {"first of equals", {{7, false, true}, {7, false, true}}, true, 0},
        // A second process serving a frame of the same title, or one marked active: which is
        // the browser's cannot be told, so neither.
        {"two processes", {{7, false, true}, {8, true, false}}, true, std::nullopt},
        {"two processes, both active", {{8, false, true}, {7, false, true}}, true, std::nullopt},
        {"any process will do", {{8, false, false}, {7, false, true}}, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseFrame(c.candidates, c.oneProcess), c.chosen) << c.what;
    }
}

} // namespace
} // namespace platform::atspi
