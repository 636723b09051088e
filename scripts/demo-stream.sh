# The part of the demos that runs the probe, sourced by demo.sh and demo-sway.sh once their
# desktop is up: the one-shot line, then the live stream while the caller drives the desktop
# with `step` between changes, until `end_stream` closes the probe's standard input.
probe=build/default/Sources/orvel-probe/orvel-probe

start_stream() {
    echo "== orvel-probe --once" >&2
    "$probe" --once
    echo "== orvel-probe, live (the desktop below is driven by this script)" >&2
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    "$probe" --exit-on-stdin-eof <"$fifo" &
    probe_pid=$!
    exec 4>"$fifo" # the probe's standard input, held open by this script
    rm -f "$fifo"
    sleep 0.5
}

step() { echo "-- $1" >&2; sleep 0.6; }

end_stream() {
    exec 4>&- # end of input: the probe exits
    wait "$probe_pid" || true
    probe_pid=""
}

# For the KWin and GNOME demos: one GTK application per app id, driven through its standard
# input (Tests/e2e/gtk_test_client.py); its pid joins the caller's pids.
gtk_app() { # app id, fifo
    mkfifo "$2"
    GDK_BACKEND=wayland /usr/bin/python3 Tests/e2e/gtk_test_client.py "$1" <"$2" >/dev/null &
    pids+=($!)
}
