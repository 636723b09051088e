#!/usr/bin/env bash
# The live stream on a throwaway headless sway: two foot terminals and an XWayland xterm,
# focused and retitled while the probe runs, then everything torn down.
#   scripts/demo-sway.sh          the probe reads sway's IPC socket
#   scripts/demo-sway.sh wlroots  the probe sees the socket hidden and reads the
#                                 foreign-toplevel protocol, as on other wlroots compositors
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/demo-stream.sh
source scripts/demo-stream.sh

state="$(mktemp -u)"
cleanup() {
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2>/dev/null || true
    scripts/headless-sway.sh stop "$state"
}
trap cleanup EXIT
scripts/headless-sway.sh start "$state"
# shellcheck disable=SC1090
source "$state"
unset DISPLAY
socket="$SWAYSOCK"
if [ "${1:-}" = wlroots ]; then
    # The probe picks the sway source whenever SWAYSOCK or I3SOCK is set.
    unset SWAYSOCK I3SOCK
    echo "== headless sway on $WAYLAND_DISPLAY, read through the foreign-toplevel protocol" >&2
else
    echo "== headless sway at $socket" >&2
fi
swaymsg() { command swaymsg -s "$socket" "$@" >/dev/null; }
swaymsg "exec foot --app-id org.example.Editor --title notes.txt sh -c 'exec sleep 1d'"
swaymsg "exec foot --app-id org.example.Terminal --title '~ - bash' sh -c 'exec sleep 1d'"
swaymsg "exec xterm -class XTerm -T 'X11 via XWayland' -e sleep 1d"
for title in notes.txt '~ - bash' 'X11 via XWayland'; do
    for _ in $(seq 100); do
        command swaymsg -s "$socket" "[title=\\"$title\\"] mark --add seen" >/dev/null 2>&1 &&
            break
        sleep 0.1
    done
done

# A foot window's title is set through its terminal: OSC 2 written to its pty.
retitle() { # app id, title
    local pid pty
    pid="$(command swaymsg -s "$socket" -t get_tree | python3 -c "
import json, sys
pending = [json.load(sys.stdin)]
while pending:
    node = pending.pop()
    if node.get('app_id') == sys.argv[1]:
        print(node['pid'])
    pending += node.get('nodes', []) + node.get('floating_nodes', [])" "$1")"
    pty="$(readlink "/proc/$(pgrep -P "$pid" | head -n 1)/fd/0")"
    printf '\033]2;%s\007' "$2" >"$pty"
}

start_stream
swaymsg '[app_id=org.example.Terminal] focus'; step "focused Terminal"
swaymsg '[app_id=org.example.Editor] focus'; step "focused Editor"
retitle org.example.Editor "notes.txt • edited"; step "retitled Editor"
swaymsg '[class=XTerm] focus'; step "focused the XWayland xterm"
swaymsg '[app_id=org.example.Terminal] focus'; step "back to Terminal"
retitle org.example.Terminal "~/Projekte - vim Grüße.md"; step "retitled Terminal"
end_stream
