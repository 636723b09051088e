"""Against the real probe on its scripted desktop (ORVEL_SCRIPT), and, for what a script cannot
show (no permission, idleness), the probe's entry on the simulated desktop (CTest's
sim-probe). On both, Terminal is frontmost at start, then Notes is activated."""
import asyncio
import os
import signal
import threading
import time

import pytest

from orvel_probe import (AsyncProbe, FocusEvent, IdleEvent, LockEvent, Probe, ProbeError,
                         Restart, StatusEvent, async_once, once)

FLOOD = 'while :; do echo \'{"app":"Flood","pid":1,"ts":1,"type":"focus","v":1}\'; done\n'
DEAF = ('echo \'{"accessibility":true,"ts":1,"type":"status","v":1}\'\n'
        'exec sleep 30\n')


def test_iteration_gives_typed_events_in_order_and_stop_ends_with_status_0(probe_path,
                                                                          script_desktop):
    with Probe(probe_path, env=script_desktop) as probe:
        seen = []
        for event in probe:
            seen.append(event)
            if len(seen) == 3:
                break
        exit = probe.stop()
    assert isinstance(seen[0], StatusEvent) and seen[0].accessibility is True
    assert [(e.app, e.pid, e.title, e.window_id) for e in seen[1:]] == \
        [("Terminal", 100, "~ — zsh", "1"), ("Notizen", 200, "Einkauf", "2")]
    assert exit.returncode == 0 and not exit.restarting


def test_idle_after_asks_for_idle_and_lock_events(sim_probe, scenario):
    # Away for ten minutes: idle since the last input, and locked.
    with Probe(sim_probe, env=scenario("away"), idle_after=60) as probe:
        seen = []
        for event in probe:
            seen.append(event)
            if isinstance(event, LockEvent):
                break
    assert [type(e) for e in seen] == [StatusEvent, FocusEvent, IdleEvent, LockEvent]
    assert seen[2] == IdleEvent(v=1, ts=1718000000000, idle=True)
    assert seen[3] == LockEvent(v=1, ts=1718000600000, locked=True)
    with Probe(sim_probe, env=scenario("away")) as probe:
        kinds = set()
        for event in probe:
            kinds.add(event.type)
            if isinstance(event, FocusEvent) and event.app == "Notizen":
                break
    assert kinds == {"status", "focus"}


@pytest.mark.parametrize("value", [0, 86401, 1.5, "60", True])
def test_an_idle_after_the_probe_would_not_take_is_refused_at_once(sim_probe, value):
    with pytest.raises(ValueError):
        Probe(sim_probe, idle_after=value)


def test_stop_from_another_thread_ends_the_iteration(sim_probe, scenario):
    probe = Probe(sim_probe, env=scenario("untrusted"), on_diagnostic=lambda line: None).start()
    events = []
    reader = threading.Thread(target=lambda: events.extend(probe))
    reader.start()
    time.sleep(0.5)
    assert probe.stop().returncode == 0
    reader.join(5)
    assert not reader.is_alive()
    assert events[0] == StatusEvent(v=1, ts=1718000000000, accessibility=False)


def test_a_killed_probe_restarts_with_growing_delays(sim_probe, scenario):
    exits = []
    probe = Probe(sim_probe, env=scenario("empty"), on_exit=exits.append,
                  restart=Restart(initial_delay=0.05, max_delay=5)).start()
    statuses = 0
    for event in probe:
        assert isinstance(event, StatusEvent)
        statuses += 1
        if statuses == 3:
            break
        os.kill(probe.pid, signal.SIGKILL)
    probe.stop()
    assert [(e.returncode, e.restarting, e.delay) for e in exits] == \
        [(-signal.SIGKILL, True, 0.05), (-signal.SIGKILL, True, 0.1)]


def test_stop_kills_a_probe_that_does_not_end(stand_in):
    probe = Probe(stand_in(DEAF)).start()
    assert isinstance(next(iter(probe)), StatusEvent)
    started = time.monotonic()
    assert probe.stop(timeout=0.3).returncode == -signal.SIGKILL
    assert time.monotonic() - started >= 0.3


def test_a_host_that_does_not_read_holds_the_probe_back(stand_in):
    probe = Probe(stand_in(FLOOD)).start()
    events = iter(probe)
    assert next(events).app == "Flood"
    time.sleep(0.5)
    # Nothing reads while the host takes no events: the pipe fills and the writer waits.
    assert len(probe._life.pending) < 2000
    assert all(next(events).app == "Flood" for _ in range(5000))
    probe.stop(timeout=0.2)


def test_bad_lines_are_reported_and_the_stream_goes_on(stand_in):
    errors = []
    probe = Probe(stand_in(
        'printf \'not json\\n{"ts":1,"type":"focus","v":9}\\n\'\n'
        'echo \'{"accessibility":true,"ts":1,"type":"status","v":1}\'\n'),
        on_line_error=errors.append).start()
    assert [type(event) for event in probe] == [StatusEvent]
    assert [str(error) for error in errors] == [
        "a line that is not JSON was skipped",
        "a line of protocol version 9 (this client reads 1) was skipped"]
    assert errors[0].line == "not json"


def test_once_gives_the_status_and_the_focus(probe_path, script_desktop, sim_probe, scenario,
                                             stand_in):
    result = once(probe_path, env=script_desktop)
    assert result.status.accessibility is True
    assert (result.focus.app, result.focus.title) == ("Terminal", "~ — zsh")
    assert once(sim_probe, env=scenario("empty")).focus is None
    with pytest.raises(ProbeError, match="exited with status 3.*kaputt"):
        once(stand_in("echo kaputt >&2; exit 3\n"))


def test_the_asyncio_client(sim_probe, scenario):
    async def run():
        async with AsyncProbe(sim_probe, env=scenario()) as probe:
            seen = []
            async for event in probe:
                seen.append(event)
                if len(seen) == 3:
                    break
            exit = await probe.stop()
        once_result = await async_once(sim_probe, env=scenario())
        return seen, exit, once_result

    seen, exit, once_result = asyncio.run(run())
    assert isinstance(seen[0], StatusEvent)
    assert [e.app for e in seen[1:] if isinstance(e, FocusEvent)] == ["Terminal", "Notizen"]
    assert exit.returncode == 0
    assert once_result.focus.pid == 100


def test_the_asyncio_client_restarts_and_kills_after_its_timeout(sim_probe, scenario, stand_in):
    async def restarted():
        exits = []
        probe = await AsyncProbe(sim_probe, env=scenario("empty"), on_exit=exits.append,
                                 restart=Restart(initial_delay=0.05)).start()
        statuses = 0
        async for _ in probe:
            statuses += 1
            if statuses == 2:
                break
            os.kill(probe.pid, signal.SIGKILL)
        await probe.stop()
        return exits

    async def killed():
        probe = await AsyncProbe(stand_in(DEAF)).start()
        async for _ in probe:
            break
        return await probe.stop(timeout=0.3)

    exits = asyncio.run(restarted())
    assert [(e.returncode, e.restarting, e.delay) for e in exits] == [(-9, True, 0.05)]
    assert asyncio.run(killed()).returncode == -signal.SIGKILL
