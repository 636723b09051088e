#include "ProcessEnd.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct EndWork {
    std::mutex mutex;
    std::vector<std::function<void()>> work;
    bool ran = false;
};

EndWork& endWork() {
    static EndWork shared;
    return shared;
}

} // namespace

void atProcessEnd(std::function<void()> work) {
    EndWork& shared = endWork();
    std::lock_guard lock(shared.mutex);
    shared.work.push_back(std::move(work));
}

void runProcessEndWork() {
    EndWork& shared = endWork();
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.ran) {
            return;
        }
        shared.ran = true;
        work = std::move(shared.work);
    }
    for (auto& step : work) {
        step();
    }
}

void endProcess(int status) {
    runProcessEndWork();
    std::_Exit(status);
}

} // namespace platform
