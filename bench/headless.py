"""The throwaway headless desktop and the paths that the benchmarks share."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROBE = os.path.join(ROOT, "build/default/Sources/orvel-probe/orvel-probe")
CLIENT = os.path.join(ROOT, "build/default/Tests/x11-test-client")
DESKTOP = os.path.join(ROOT, "scripts/headless-desktop.sh")

sys.path.insert(0, os.path.join(ROOT, "Tests/e2e"))
import desktops  # noqa: E402  (the state file's reader, shared with the tests)


def start_desktop():
    """Starts Xvfb and openbox; returns the state file and an environment that reaches them."""
    state = tempfile.mktemp(prefix="orvel-bench-")
    subprocess.run([DESKTOP, "start", state], check=True)
    env = dict(os.environ)
    desktops.read_state(state, env)
    return state, env


def stop_desktop(state):
    subprocess.run([DESKTOP, "stop", state], check=False)
