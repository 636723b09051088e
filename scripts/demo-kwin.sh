#!/usr/bin/env bash
# The live stream on a throwaway headless KWin (KDE Plasma's compositor): two GTK windows of two
# applications and an XWayland xterm, activated and retitled while the probe runs (through its
# KWin script), then everything torn down. Runs as root, as scripts/headless-kwin.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/demo-stream.sh
source scripts/demo-stream.sh

state="$(mktemp -u)"
pids=()
cleanup() {
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    scripts/headless-kwin.sh stop "$state"
}
trap cleanup EXIT
scripts/headless-kwin.sh start "$state"
# shellcheck disable=SC1090
source "$state"
echo "== headless KWin on $WAYLAND_DISPLAY (session bus $DBUS_SESSION_BUS_ADDRESS)" >&2

gtk_app org.example.Editor "$XDG_RUNTIME_DIR/editor"
gtk_app org.example.Viewer "$XDG_RUNTIME_DIR/viewer"
exec 5>"$XDG_RUNTIME_DIR/editor" 6>"$XDG_RUNTIME_DIR/viewer"
echo "window 1 notes.txt" >&5
echo "window 1 photo.png" >&6
xterm -class XTerm -T 'X11 via XWayland' -e sleep 1d 2>/dev/null &
pids+=($!)

# KWin has no command line: a one-shot script activates a window by its caption.
activate() {
    local script="$XDG_RUNTIME_DIR/activate.js" id
    printf 'workspace.clientList().forEach(c => { if (c.caption === %s) workspace.activeClient = c; });\n' \
        "$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")" >"$script"
    id="$(gdbus call --session -d org.kde.KWin -o /Scripting \
        -m org.kde.kwin.Scripting.loadScript "$script" orvel-demo | tr -dc 0-9)"
    gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null
    gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.start >/dev/null
    gdbus call --session -d org.kde.KWin -o /Scripting \
        -m org.kde.kwin.Scripting.unloadScript orvel-demo >/dev/null
}
sleep 1.5

start_stream
activate notes.txt; step "activated Editor"
activate photo.png; step "activated Viewer"
echo "title 1 notes.txt • edited" >&5; activate "notes.txt • edited"; step "activated the retitled Editor"
echo "title 1 photo.png (2/7)" >&6; step "retitled Viewer in the background: no line"
activate "X11 via XWayland"; step "activated the XWayland xterm"
end_stream
