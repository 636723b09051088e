// The usual termination signals, routed through the work at the end of the process
// (common/ProcessEnd.hpp), for desktops that changed something outside the process.
#pragma once

namespace platform {

// From now on SIGTERM, SIGINT and SIGHUP run the end work before the process dies of them,
// and a closed standard output ends it through endProcess instead of SIGPIPE. Call it before
// any other thread starts: the signals are blocked in this thread and every later one, and a
// thread of its own waits for them.
void endThroughProcessEndOnSignals();

} // namespace platform
