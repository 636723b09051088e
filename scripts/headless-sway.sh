#!/usr/bin/env bash
# A throwaway headless sway (wlroots' headless backend, XWayland on demand). sway refuses to
# run as root, so it runs as the unprivileged user orvelprobe, created on first use, with a
# runtime folder of its own (0700); root reaches its sockets all the same.
#
#   scripts/headless-sway.sh start STATEFILE   prints nothing; writes STATEFILE
#   scripts/headless-sway.sh stop STATEFILE
#
# STATEFILE is a shell fragment with SWAYSOCK, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAY_USER and
# the pid, for `source`.
set -euo pipefail

command="${1:?start or stop}"
state="${2:?state file}"
user=orvelprobe

stop() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    source "$state"
    if [ -n "${SWAY_PID:-}" ]; then
        kill "$SWAY_PID" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$SWAY_PID" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$SWAY_PID" 2>/dev/null || true
    fi
    # What sway started (XWayland, clients it ran) carries its runtime folder; other sways of
    # the same user, started by tests that run beside this one, are left alone.
    local pid
    for pid in $(pgrep -u "$user" || true); do
        if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null |
            grep -qxF "XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/nonexistent}"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}" "${XDG_RUNTIME_DIR:-/nonexistent}".{conf,log}
    rm -f "$state"
}

start() {
    # Two starts at once may race to create the user: one wins, the other finds it.
    for _ in $(seq 50); do
        id "$user" >/dev/null 2>&1 && break
        useradd --create-home --shell /bin/sh "$user" 2>/dev/null && break
        sleep 0.1
    done
    id "$user" >/dev/null
    local runtime
    runtime="$(mktemp -d /tmp/orvel-sway-XXXXXX)"
    chown "$user" "$runtime"
    chmod 700 "$runtime"
    printf 'output HEADLESS-1 resolution 1280x800\nxwayland enable\n' >"$runtime.conf"
    chmod 644 "$runtime.conf"
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="/home/$user" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$runtime.conf" >"$runtime.log" 2>&1 &
    local pid=$!
    {
        echo "export XDG_RUNTIME_DIR=$runtime"
        echo "SWAY_PID=$pid"
        echo "SWAY_USER=$user"
    } >"$state"
    for _ in $(seq 200); do
        local socket
        socket="$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)"
        if [ -n "$socket" ] && [ -S "$runtime/wayland-1" ] &&
            swaymsg -s "$socket" -t get_version >/dev/null 2>&1; then
            echo "export SWAYSOCK=$socket" >>"$state"
            echo "export WAYLAND_DISPLAY=wayland-1" >>"$state"
            return 0
        fi
        sleep 0.05
    done
    echo "sway did not start:" >&2
    cat "$runtime.log" >&2 || true
    stop
    exit 1
}

case "$command" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATEFILE" >&2; exit 2 ;;
esac
