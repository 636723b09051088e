"""What the tests need from the build: CTest passes the paths (a missing one fails the test)."""
import os
import stat
import sys

import pytest

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(REPOSITORY, "Tests", "e2e"))


def required(name: str) -> str:
    value = os.environ.get(name)
    assert value and os.path.isfile(value), f"{name} must name a file (CTest sets it)"
    return value


@pytest.fixture
def sim_probe() -> str:
    return required("ORVEL_TEST_SIM_PROBE")


@pytest.fixture
def probe_path() -> str:
    return required("ORVEL_TEST_PROBE")


@pytest.fixture
def script_desktop(tmp_path):
    """The real probe's scripted desktop (ORVEL_SCRIPT), as a host's own CI runs it: Terminal
    is frontmost at start, Notes a moment later."""
    script = tmp_path / "desktop.jsonl"
    script.write_text(
        '{"bundleId":"com.apple.Terminal","app":"Terminal","pid":100,"title":"~ — zsh",'
        '"window":"1"}\n'
        '{"delay":0.05,"bundleId":"com.apple.Notes","app":"Notizen","pid":200,'
        '"title":"Einkauf","window":"2"}\n', encoding="utf-8")
    return dict(os.environ, ORVEL_SCRIPT=str(script))


@pytest.fixture
def scenario():
    """The environment that picks one of sim-probe's desktops."""
    return lambda name="desktop": dict(os.environ, ORVEL_SIM_SCENARIO=name)


@pytest.fixture
def stand_in(tmp_path):
    """A shell script in the probe's place."""
    def write(body: str) -> str:
        path = tmp_path / "orvel-probe"
        path.write_text("#!/bin/sh\n" + body)
        path.chmod(path.stat().st_mode | stat.S_IXUSR)
        return str(path)
    return write
