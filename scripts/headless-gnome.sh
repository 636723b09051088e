#!/usr/bin/env bash
# A throwaway headless GNOME Shell (Wayland, XWayland on demand) with session and system buses
# of its own (the Shell will not start without a system bus), as root, in a home of its own.
# The probe's extension is installed and enabled there before the Shell starts, since the
# Shell loads extensions only then; with --with-test-driver the tests' driver extension too.
#
#   scripts/headless-gnome.sh start STATEFILE [--with-test-driver] [--without-extension]
#   scripts/headless-gnome.sh stop STATEFILE
#
# STATEFILE is a shell fragment with WAYLAND_DISPLAY, XDG_RUNTIME_DIR, HOME,
# DBUS_SESSION_BUS_ADDRESS, SHELL_LOG and the pids, for `source`.
set -euo pipefail

command="${1:?start or stop}"
state="${2:?state file}"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source=scripts/session-processes.sh
source "$(dirname "$0")/session-processes.sh"

stop() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    source "$state"
    kill_and_wait "${SHELL_PID:-}"
    kill_and_wait "${BUS_PID:-}"
    kill_and_wait "${SYSTEM_BUS_PID:-}"
    kill_session_processes "${XDG_RUNTIME_DIR:-/nonexistent}"
    rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}" "${XDG_RUNTIME_DIR:-/nonexistent}.log"
    rm -f "$state"
}

start() {
    local driver=no extension=yes
    for option in "$@"; do
        case "$option" in
        --with-test-driver) driver=yes ;;
        --without-extension) extension=no ;;
        esac
    done
    mkdir -p -m 1777 /tmp/.X11-unix
    XDG_RUNTIME_DIR="$(mktemp -d /tmp/orvel-gnome-XXXXXX)"
    chmod 700 "$XDG_RUNTIME_DIR"
    HOME="$XDG_RUNTIME_DIR/home"
    mkdir -p "$HOME"
    export XDG_RUNTIME_DIR HOME
    local system session
    system="$(env -i PATH=/usr/bin:/bin dbus-daemon --session --fork \
        --address="unix:path=$XDG_RUNTIME_DIR/system-bus" --print-address=1 --print-pid=1)"
    session="$(env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        --print-address=1 --print-pid=1)"
    DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$session")"
    export DBUS_SESSION_BUS_ADDRESS
    {
        echo "export XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
        echo "export HOME=$HOME"
        echo "export DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
        echo "export WAYLAND_DISPLAY=gnome-0"
        echo "SYSTEM_BUS_PID=$(sed -n 2p <<<"$system")"
        echo "BUS_PID=$(sed -n 2p <<<"$session")"
        echo "SHELL_LOG=$XDG_RUNTIME_DIR.log"
    } >"$state"
    if [ "$extension" = yes ]; then
        "$here/install-gnome-extension.sh" >/dev/null
    fi
    if [ "$driver" = yes ]; then
        # Assembled for the Shell's form, as install-gnome-extension.sh does the probe's.
        local sources="$here/../Tests/e2e/gnome-test-driver"
        local target="$HOME/.local/share/gnome-shell/extensions/orvel-test-driver@orvel"
        local version form=modules
        version="$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
        [ "$version" -ge 45 ] || form=legacy
        mkdir -p "$target"
        cat "$sources/$form-head.js" "$sources/driver.js" "$sources/$form-tail.js" \
            >"$target/extension.js"
        sed "s/@SHELL_VERSIONS@/\"$version\"/" "$sources/metadata.json.in" >"$target/metadata.json"
        local enabled
        enabled="$(gsettings get org.gnome.shell enabled-extensions | sed 's/^@as //')"
        enabled="$(python3 -c 'import ast, sys; print(ast.literal_eval(sys.argv[1] or "[]") + ["orvel-test-driver@orvel"])' "$enabled")"
        gsettings set org.gnome.shell enabled-extensions "$enabled"
        gsettings set org.gnome.shell disable-user-extensions false
    fi
    env DBUS_SYSTEM_BUS_ADDRESS="$(sed -n 1p <<<"$system")" LANG=C.UTF-8 \
        gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display gnome-0 \
        >"$XDG_RUNTIME_DIR.log" 2>&1 &
    local pid=$!
    echo "SHELL_PID=$pid" >>"$state"
    for _ in $(seq 400); do
        if grep -q "GNOME Shell started" "$XDG_RUNTIME_DIR.log" 2>/dev/null &&
            busctl --user --no-pager status org.gnome.Shell >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "GNOME Shell did not start:" >&2
    tail -n 30 "$XDG_RUNTIME_DIR.log" >&2 || true
    stop
    exit 1
}

case "$command" in
start) shift 2; start "$@" ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATEFILE [options]" >&2; exit 2 ;;
esac
