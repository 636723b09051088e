#!/usr/bin/env bash
# A throwaway headless KWin (kwin_wayland --virtual, XWayland on) with a D-Bus session bus of
# its own, as root. /usr/bin/kwin_wayland carries a file capability (cap_sys_resource) that a
# container's bounding set may lack, and then every exec of it fails; a copy drops it. The copy
# lies where the system would have installed it, in a folder of root's alone in /var/lib: the
# probe takes KWin's bus name only from a program no user could have put where it lies.
#
#   scripts/headless-kwin.sh start STATEFILE     prints nothing; writes STATEFILE
#   scripts/headless-kwin.sh restart STATEFILE   KWin ends and starts again on the same bus
#   scripts/headless-kwin.sh stop STATEFILE
#
# STATEFILE is a shell fragment with WAYLAND_DISPLAY, DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR,
# DBUS_SESSION_BUS_ADDRESS, KWIN_LOG and the pids, for `source`.
set -euo pipefail

command="${1:?start, restart or stop}"
state="${2:?state file}"

# shellcheck source=scripts/session-processes.sh
source "$(dirname "$0")/session-processes.sh"

# Starts KWin on the state's runtime folder and bus; waits until it owns its bus name and has
# told its XWayland display to the program it starts.
start_kwin() {
    rm -f "$XDG_RUNTIME_DIR/display.env"
    env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        LANG=C.UTF-8 QT_LOGGING_RULES="js.debug=true" QT_QPA_PLATFORM=wayland \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$KWIN_PROGRAM/kwin_wayland" --virtual --socket kwin-0 --width 1280 --height 800 \
        --no-lockscreen --no-global-shortcuts --no-kactivities --xwayland \
        "$XDG_RUNTIME_DIR/tell-display" >>"$XDG_RUNTIME_DIR.log" 2>&1 &
    local pid=$!
    sed -i '/^KWIN_PID=/d' "$state"
    echo "KWIN_PID=$pid" >>"$state"
    for _ in $(seq 300); do
        if [ -s "$XDG_RUNTIME_DIR/display.env" ] &&
            busctl --user --no-pager status org.kde.KWin >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "KWin did not start:" >&2
    tail -n 30 "$XDG_RUNTIME_DIR.log" >&2 || true
    return 1
}

stop() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    source "$state"
    kill_and_wait "${KWIN_PID:-}"
    kill_and_wait "${BUS_PID:-}"
    kill_session_processes "${XDG_RUNTIME_DIR:-/nonexistent}"
    rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}" "${XDG_RUNTIME_DIR:-/nonexistent}.log"
    rm -rf "${KWIN_PROGRAM:-/nonexistent}"
    rm -f "$state"
}

start() {
    mkdir -p -m 1777 /tmp/.X11-unix
    XDG_RUNTIME_DIR="$(mktemp -d /tmp/orvel-kwin-XXXXXX)"
    chmod 700 "$XDG_RUNTIME_DIR"
    KWIN_PROGRAM="$(mktemp -d /var/lib/orvel-kwin-XXXXXX)"
    cp /usr/bin/kwin_wayland "$KWIN_PROGRAM/kwin_wayland"
    printf '#!/bin/sh\n{ echo "export DISPLAY=$DISPLAY"; [ -z "$XAUTHORITY" ] || echo "export XAUTHORITY=$XAUTHORITY"; } >"%s/display.env.new"\nmv "%s/display.env.new" "%s/display.env"\nexec sleep infinity\n' \
        "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR" >"$XDG_RUNTIME_DIR/tell-display"
    chmod 755 "$XDG_RUNTIME_DIR/tell-display"
    local started
    started="$(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" dbus-daemon --session \
        --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=1 --print-pid=1)"
    DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$started")"
    export XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
    {
        echo "export XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
        echo "export DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
        echo "export WAYLAND_DISPLAY=kwin-0"
        echo "export XDG_CURRENT_DESKTOP=KDE"
        echo "BUS_PID=$(sed -n 2p <<<"$started")"
        echo "KWIN_LOG=$XDG_RUNTIME_DIR.log"
        echo "KWIN_PROGRAM=$KWIN_PROGRAM"
    } >"$state"
    if ! start_kwin; then
        stop
        exit 1
    fi
    cat "$XDG_RUNTIME_DIR/display.env" >>"$state"
}

restart() {
    # shellcheck disable=SC1090
    source "$state"
    kill_and_wait "${KWIN_PID:-}"
    start_kwin
    sed -i '/^export DISPLAY=/d; /^export XAUTHORITY=/d' "$state"
    cat "$XDG_RUNTIME_DIR/display.env" >>"$state"
}

case "$command" in
start) start ;;
restart) restart ;;
stop) stop ;;
*) echo "usage: $0 start|restart|stop STATEFILE" >&2; exit 2 ;;
esac
