// What a POSIX process must settle before it opens anything or writes a line.
#pragma once

namespace platform {

// Descriptors 0, 1 and 2 that the parent left closed are opened on /dev/null, so that no
// connection or file opened later takes their place: the lines would go into an X socket, or
// the standard-input watcher would read a desktop's traffic.
void openMissingStandardDescriptors();

// A parent may start its children with SIGPIPE ignored or blocked, and that is inherited:
// the probe would then outlive its reader, writing nowhere. The default disposition (no
// handler) makes a vanished reader end the probe, as it ends any command-line tool.
void restoreDefaultBrokenPipeSignal();

} // namespace platform
