#!/usr/bin/env bash
# A throwaway headless desktop: Xvfb, openbox and (with --bus) a D-Bus session bus for AT-SPI.
#
#   scripts/headless-desktop.sh start STATEFILE [--bus] [--no-xres]
#                                     prints nothing; writes STATEFILE. --no-xres starts an X
#                                     server without the X-Resource extension.
#   scripts/headless-desktop.sh stop STATEFILE
#
# STATEFILE is a shell fragment with DISPLAY, DBUS_SESSION_BUS_ADDRESS and the pids, for
# `source`. Xvfb picks a free display itself (-displayfd), so desktops never collide.
set -euo pipefail

command="${1:?start or stop}"
state="${2:?state file}"

stop() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    source "$state"
    for pid in ${WM_PID:-} ${BUS_PID:-} ${XVFB_PID:-}; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in ${WM_PID:-} ${BUS_PID:-} ${XVFB_PID:-}; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -f "$state"
}

start() {
    local with_bus="" xvfb_options=()
    for option in "$@"; do
        case "$option" in
        --bus) with_bus="--bus" ;;
        --no-xres) xvfb_options+=(-extension X-Resource) ;;
        *) echo "unknown option $option" >&2; exit 2 ;;
        esac
    done
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset "${xvfb_options[@]}" \
        3>"$fifo" >/dev/null 2>&1 &
    local xvfb_pid=$!
    local number
    if ! read -r -t 20 number <"$fifo"; then
        rm -f "$fifo"
        kill "$xvfb_pid" 2>/dev/null || true
        echo "Xvfb did not start" >&2
        exit 1
    fi
    rm -f "$fifo"
    export DISPLAY=":$number"
    {
        echo "export DISPLAY=:$number"
        echo "XVFB_PID=$xvfb_pid"
    } >"$state"

    if [ "$with_bus" = "--bus" ]; then
        local bus
        bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
        echo "export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")" >>"$state"
        echo "BUS_PID=$(sed -n 2p <<<"$bus")" >>"$state"
        export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"
    fi

    openbox --sm-disable >/dev/null 2>&1 &
    echo "WM_PID=$!" >>"$state"
    local announced=""
    for _ in $(seq 200); do
        # The check window comes first; the client list only once openbox manages windows.
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
            xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "window id"; then
            announced=yes
            break
        fi
        sleep 0.05
    done
    # openbox announces itself before it has finished starting, and drops a window that is
    # mapped in that moment: the desktop is ready once a window of ours has been managed.
    if [ -n "$announced" ]; then
        for _ in $(seq 10); do
            if window_gets_managed; then
                return 0
            fi
        done
    fi
    echo "the window manager did not start" >&2
    stop
    exit 1
}

# Maps a small xterm and waits until openbox lists it as a client; then closes it again.
window_gets_managed() {
    xterm -geometry 2x2+0+0 -class OrvelReady -e sleep 30 >/dev/null 2>&1 &
    local pid=$! managed=""
    for _ in $(seq 40); do
        if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "0x"; then
            managed=yes
            break
        fi
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 40); do
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "0x" || break
        sleep 0.05
    done
    [ -n "$managed" ]
}

case "$command" in
start) start "${@:3}" ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATEFILE [--bus] [--no-xres]" >&2; exit 2 ;;
esac
