# Sourced by the headless desktop scripts that run as root: ending a desktop's processes.

# Ends the process, by SIGKILL if it has not ended 5 s after SIGTERM.
kill_and_wait() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
}

# Kills what the desktop started (XWayland, the clients the tests ran): every process whose
# environment names the desktop's runtime folder, but the calling shell.
kill_session_processes() {
    local runtime="$1" pid
    for pid in $(pgrep -f . || true); do
        [ "$pid" != "$$" ] || continue
        if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null |
            grep -qxF "XDG_RUNTIME_DIR=$runtime"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    done
}
