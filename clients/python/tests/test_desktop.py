"""Against the real probe on a throwaway X desktop (Xvfb and openbox) with the X test client's
windows: what a host sees of switches, retitles, a huge title and a probe that is killed."""
import os
import signal
import time

import pytest

import desktops
from conftest import REPOSITORY, required
from orvel_probe import FocusEvent, Probe, Restart


@pytest.fixture(scope="module")
def desktop():
    session = desktops.X11Session(os.path.join(REPOSITORY, "scripts", "headless-desktop.sh"),
                                  required("ORVEL_TEST_CLIENT"))
    yield session
    session.stop()


@pytest.fixture
def windows(desktop):
    yield desktop
    desktop.end_windows()


def focus_events(probe):
    return (event for event in probe if isinstance(event, FocusEvent))


def test_switches_and_retitles(windows, probe_path):
    alpha = windows.app("Alpha").window("Alpha one")
    beta = windows.app("Beta").window("Beta one")
    alpha.focus()
    with Probe(probe_path, env=windows.env) as probe:
        events = focus_events(probe)
        first = next(events)
        assert (first.bundle_id, first.app, first.title) == ("Alpha", "Alpha", "Alpha one")
        assert first.pid > 0
        beta.focus()
        assert next(events).title == "Beta one"
        beta.retitle("Grüße\nzwei Zeilen")
        assert next(events).title == "Grüße\nzwei Zeilen"
        assert probe.stop().returncode == 0


def test_a_title_over_the_bound_is_an_error_and_the_next_line_comes_through(windows, probe_path):
    window = windows.app("Huge").window("Small")
    window.focus()
    errors = []
    with Probe(probe_path, env=windows.env, max_line_bytes=64 * 1024,
               on_line_error=errors.append) as probe:
        events = focus_events(probe)
        assert next(events).title == "Small"
        window.retitle("x" * 200 * 1024)
        time.sleep(0.5)  # apart, so the probe writes both rather than only the last
        window.retitle("Small again")
        assert next(events).title == "Small again"
    assert [str(error) for error in errors] == ["a line longer than 65536 bytes was skipped"]


def test_a_killed_probe_is_restarted_and_tells_the_state_again(windows, probe_path):
    windows.app("Kept").window("Still here").focus()
    exits = []
    with Probe(probe_path, env=windows.env, restart=Restart(initial_delay=0.1),
               on_exit=exits.append) as probe:
        events = focus_events(probe)
        assert next(events).title == "Still here"
        first_pid = probe.pid
        os.kill(first_pid, signal.SIGKILL)
        assert next(events).title == "Still here"
        assert probe.pid != first_pid
    assert (exits[0].returncode, exits[0].restarting) == (-signal.SIGKILL, True)
