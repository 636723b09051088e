#!/usr/bin/env bash
# Shows the probe's live stream. Without a desktop session it starts a throwaway headless
# desktop (Xvfb + openbox), opens three windows (two xterms, a GTK dialog), switches between
# them and retitles them while the probe runs, then tears everything down. With a desktop
# session it just runs the probe. `scripts/demo.sh sway` does the same on a headless sway.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/demo-stream.sh
source scripts/demo-stream.sh

if [ "${1:-}" = sway ]; then
    exec scripts/demo-sway.sh
fi

if [ -n "${DISPLAY:-}" ] && xprop -root >/dev/null 2>&1; then
    echo "== orvel-probe on $DISPLAY (Ctrl-C to stop)" >&2
    exec "$probe"
fi

state="$(mktemp -u)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    scripts/headless-desktop.sh stop "$state"
}
trap cleanup EXIT
scripts/headless-desktop.sh start "$state"
# shellcheck disable=SC1090
source "$state"
echo "== headless desktop on $DISPLAY" >&2

xterm -class Editor -T "notes.txt" &
pids+=($!)
xterm -class Terminal -T "~ - bash" &
pids+=($!)
NO_AT_BRIDGE=1 zenity --info --title="Bericht" --text="Ein GTK-Fenster" 2>/dev/null &
pids+=($!)
sleep 1
editor="$(xdotool search --sync --class Editor | head -n 1)"
terminal="$(xdotool search --sync --class Terminal | head -n 1)"
dialog="$(xdotool search --sync --name '^Bericht$' | head -n 1)"

start_stream
pids+=("$probe_pid")
xdotool windowactivate --sync "$terminal"; step "switched to Terminal"
xdotool windowactivate --sync "$editor"; step "switched to Editor"
xdotool set_window --name "notes.txt • edited" "$editor"; step "retitled Editor"
xdotool windowactivate --sync "$terminal"; step "back to Terminal"
xdotool set_window --name "~/Projekte - vim Grüße.md" "$terminal"; step "retitled Terminal"
xdotool windowactivate --sync "$dialog"; step "switched to the GTK dialog"
end_stream
