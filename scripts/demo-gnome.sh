#!/usr/bin/env bash
# The live stream on a throwaway headless GNOME Shell: two GTK windows of two applications and
# an XWayland xterm, focused and retitled while the probe runs (through its Shell extension),
# then everything torn down. Runs as root, as scripts/headless-gnome.sh does; the tests' driver
# extension stands in for the user's clicks.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/demo-stream.sh
source scripts/demo-stream.sh

state="$(mktemp -u)"
pids=()
cleanup() {
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    scripts/headless-gnome.sh stop "$state"
}
trap cleanup EXIT
echo "== starting a headless GNOME Shell with the probe's extension" >&2
scripts/headless-gnome.sh start "$state" --with-test-driver
# shellcheck disable=SC1090
source "$state"

driver() { # method, arguments
    gdbus call --session -d org.gnome.Shell -o /org/orvel/TestDriver \
        -m "org.orvel.TestDriver.$1" "${@:2}"
}
gtk_app org.example.Editor "$XDG_RUNTIME_DIR/editor"
gtk_app org.example.Viewer "$XDG_RUNTIME_DIR/viewer"
exec 5>"$XDG_RUNTIME_DIR/editor" 6>"$XDG_RUNTIME_DIR/viewer"
echo "window 1 notes.txt" >&5
echo "window 1 photo.png" >&6
# XWayland's display and key, as the Shell has them.
eval "$(driver State | /usr/bin/python3 -c '
import ast, json, shlex, sys
state = json.loads(ast.literal_eval(sys.stdin.read())[0])
print("export DISPLAY=" + shlex.quote(state["display"]))
print("export XAUTHORITY=" + shlex.quote(state["xauthority"] or ""))')"
xterm -class XTerm -T 'X11 via XWayland' -e sleep 1d 2>/dev/null &
pids+=($!)
activate() { driver Activate "$1" >/dev/null; }
sleep 1.5
activate notes.txt

start_stream
activate photo.png; step "activated Viewer"
activate notes.txt; step "activated Editor"
echo "title 1 notes.txt • edited" >&5; step "retitled Editor"
echo "title 1 photo.png (2/7)" >&6; step "retitled Viewer in the background: no line"
activate "X11 via XWayland"; step "activated the XWayland xterm"
end_stream
