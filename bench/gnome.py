#!/usr/bin/python3
"""Measures the probe's GNOME source on a headless GNOME Shell 43, side by side in one run with
a bare receiver of the same extension's reports (bench/peers/bare_report_receiver.cpp). Not a
pass/fail test.

  switch latency  from an Activate call to the tests' driver extension, on an open bus
                  connection, to the subject's line, over N switches between two GTK windows
                  (median and p90)
  idle cost       CPU seconds and system calls of the running probe while nothing changes
  --once          mean wall time (hyperfine) and peak memory (GNU time) of one run

Usage: bench/gnome.py [--switches N] [--idle-seconds S]
Needs a default build (build/default), gnome-shell, python3-gi with GTK 3, hyperfine, strace
and GNU time.
"""
import os
import shutil
import tempfile

from headless import CLIENT, PROBE, ROOT
from reporting import BARE, measure, prepare

import desktops  # beside the tests; headless puts them on the path

GNOME = os.path.join(ROOT, "scripts/headless-gnome.sh")


def main():
    args = prepare()

    session = desktops.GnomeSession(GNOME, CLIENT)
    try:
        env = session.env
        session.app("org.example.Alpha").window("Alpha").focus()
        session.app("org.example.Beta").window("Beta")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        class Commands:  # what switch_latency calls: each switch activates the other window
            titles = ["Alpha", "Beta"]
            shown = 0

            def run(self, _command):
                Commands.shown = 1 - Commands.shown
                bus.call_sync("org.gnome.Shell", "/org/orvel/TestDriver", "org.orvel.TestDriver",
                              "Activate", GLib.Variant("(s)", (Commands.titles[Commands.shown],)),
                              None, 0, -1, None)

        # The extension takes only a program named orvel-probe.
        bare = os.path.join(tempfile.mkdtemp(prefix="orvel-bare-"), "orvel-probe")
        shutil.copy(BARE, bare)
        subjects = [("orvel-probe, GNOME Shell extension", [PROBE]),
                    ("bare receiver of the same extension", [bare, "gnome"])]
        measure(env, Commands(), subjects, "GNOME extension", args)
    finally:
        session.stop()


if __name__ == "__main__":
    main()
