"""The throwaway headless desktop and the paths that the benchmarks share."""
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROBE = os.path.join(ROOT, "build/default/Sources/orvel-probe/orvel-probe")
CLIENT = os.path.join(ROOT, "build/default/Tests/x11-test-client")
DESKTOP = os.path.join(ROOT, "scripts/headless-desktop.sh")


def start_desktop(bus=False):
    """Starts Xvfb and openbox (with bus, a session bus too); returns the state file and an
    environment that reaches them."""
    state = tempfile.mktemp(prefix="orvel-bench-")
    subprocess.run([DESKTOP, "start", state, *(["--bus"] if bus else [])], check=True)
    env = dict(os.environ)
    for line in open(state):
        if line.startswith("export "):
            key, _, value = line[7:].strip().partition("=")
            env[key] = value
    return state, env


def stop_desktop(state):
    subprocess.run([DESKTOP, "stop", state], check=False)
