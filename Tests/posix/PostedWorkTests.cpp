// Work posted from other threads runs on the thread that polls, each piece once, in order per
// posting thread, and the wake descriptor tells the poller there is some.
#include "posix/PostedWork.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <vector>

TEST(PostedWork, WorkFromManyThreadsRunsOnceEachOnThePollingThread) {
    platform::PostedWork posted;
    constexpr int threads = 4;
    constexpr int perThread = 500;
    std::vector<std::vector<int>> seen(threads);
    const auto poller = std::this_thread::get_id();
    bool allOnPoller = true;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                posted.post([&, t, i] {
                    allOnPoller = allOnPoller && std::this_thread::get_id() == poller;
                    seen[t].push_back(i);
                });
            }
        });
    }
    int ran = 0;
    while (ran < threads * perThread) {
        pollfd wake{posted.wakeFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&wake, 1, 5000), 1) << "posted work must make the descriptor readable";
        posted.clearWakeFd();
        while (posted.runOne()) {
            ++ran;
        }
    }
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_FALSE(posted.runOne());
    EXPECT_TRUE(allOnPoller);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<std::size_t>(perThread));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}
