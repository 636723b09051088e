#!/usr/bin/python3
"""Measures the probe's KWin source on a headless KWin (5.27 here, 6 in the Debian 13 root), side by side in one run with a bare
receiver of the same script's calls (bench/peers/bare_report_receiver.cpp). Not a pass/fail test.

  switch latency  from a setCurrentDesktop call on an open bus connection (two desktops, one
                  GTK window on each) to the subject's line, over N switches (median and p90)
  idle cost       CPU seconds and system calls of the running probe while nothing changes
  --once          mean wall time (hyperfine) and peak memory (GNU time) of one run

Usage: bench/kwin.py [--switches N] [--idle-seconds S] [--latency-only] [--no-build]
Needs a default build (build/default), kwin-wayland, python3-gi with GTK 3, hyperfine,
strace and GNU time.
"""
import os

from headless import CLIENT, PROBE, ROOT
from reporting import BARE, measure, prepare

import desktops  # beside the tests; headless puts them on the path

KWIN = os.path.join(ROOT, "scripts/headless-kwin.sh")


class Desktops:
    """An open session-bus connection that switches KWin's current desktop."""

    def __init__(self, env):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        from gi.repository import Gio, GLib
        self.glib = GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def show(self, number):
        self.bus.call_sync("org.kde.KWin", "/KWin", "org.kde.KWin", "setCurrentDesktop",
                           self.glib.Variant("(i)", (number,)), None, 0, -1, None)


def main():
    args = prepare()

    session = desktops.KWinSession(KWIN, CLIENT)
    try:
        env = session.env
        session.app("org.example.Alpha").window("Alpha")
        session.app("org.example.Beta").window("Beta")
        session.run_script(session.SCRIPT_PRELUDE + """
            if (plasma6) {
                if (workspace.desktops.length < 2) workspace.createDesktop(1, "Zwei");
                windows().forEach(c => { if (c.caption === "Beta") c.desktops = [workspace.desktops[1]]; });
            } else {
                workspace.desktops = 2;
                windows().forEach(c => { if (c.caption === "Beta") c.desktop = 2; });
            }
        """)
        switcher = Desktops(env)

        class Commands:  # what switch_latency calls: each switch shows the other desktop
            shown = 1

            def run(self, _command):
                Commands.shown = 3 - Commands.shown
                switcher.show(Commands.shown)

        subjects = [("orvel-probe, KWin script", [PROBE]),
                    ("bare receiver of the same script", [BARE, "kwin"])]
        measure(env, Commands(), subjects, "KWin script", args)
    finally:
        session.stop()


if __name__ == "__main__":
    main()
