#!/usr/bin/env bash
# A throwaway headless sway (wlroots' headless backend, XWayland on demand) with a D-Bus session
# bus of its own (for AT-SPI). sway refuses to run as root, so both run as the unprivileged user
# orvelprobe, created on first use, with a runtime folder of its own (0700); root reaches the
# sockets all the same, and tests run the probe as that user too.
#
#   scripts/headless-sway.sh start STATEFILE   prints nothing; writes STATEFILE
#   scripts/headless-sway.sh stop STATEFILE
#
# STATEFILE is a shell fragment with SWAYSOCK, WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
# DBUS_SESSION_BUS_ADDRESS, SWAY_USER and the pid, for `source`.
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
    local bus
    bus="$(runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="/home/$user" \
        XDG_RUNTIME_DIR="$runtime" \
        dbus-daemon --session --fork --address="unix:path=$runtime/bus" --print-address=1)"
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="/home/$user" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 sway -c "$runtime.conf" >"$runtime.log" 2>&1 &
    local pid=$!
    {
        echo "export XDG_RUNTIME_DIR=$runtime"
        echo "SWAY_PID=$pid"
        echo "SWAY_USER=$user"
        echo "export DBUS_SESSION_BUS_ADDRESS=$bus"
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
