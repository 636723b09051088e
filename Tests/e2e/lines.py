"""The probe's standard output as JSON events, read with time limits; shared by the
end-to-end tests."""
import json
import os
import select
import time

# How much longer than on an idle machine a wait for what must come may last: a user's machine
# is busy (two builds beside the tests on 2 cores made 5 s waits miss). What comes returns the
# wait at once; only a failure takes the whole time. ORVEL_TEST_PATIENCE sets it.
PATIENCE = float(os.environ.get("ORVEL_TEST_PATIENCE", "3"))


class Lines:
    """Reads a process's standard output line by line, with time limits."""

    def __init__(self, process):
        self.process = process
        self.buffer = b""
        self.lines = []

    def _read(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], max(timeout, 0))
        if not ready:
            return False
        chunk = os.read(self.process.stdout.fileno(), 65536)
        if not chunk:
            raise AssertionError(f"the probe closed its output; unread: {self.lines}")
        self.buffer += chunk
        while b"\n" in self.buffer:
            line, _, self.buffer = self.buffer.partition(b"\n")
            self.lines.append(line.decode("utf-8"))
        return True

    def wait_for(self, predicate, timeout=5.0):
        """The first new event that satisfies predicate; fails after timeout (times the
        patience)."""
        timeout *= PATIENCE
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            while seen < len(self.lines):
                event = json.loads(self.lines[seen])
                seen += 1
                if predicate(event):
                    del self.lines[:seen]
                    return event
            if time.monotonic() >= deadline:
                raise AssertionError(f"no matching line in {timeout}s; got {self.lines}"
                                     f"{self._errors()}")
            self._read(deadline - time.monotonic())

    def _errors(self):
        """What the probe has written to standard error so far, read without waiting, for a
        failure's message."""
        stream = self.process.stderr
        if stream is None or stream.closed:
            return ""
        text = b""
        while len(text) < 65536 and select.select([stream], [], [], 0)[0]:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                break
            text += chunk
        return f"; standard error: {text.decode(errors='replace')!r}" if text else ""

    def quiet_for(self, seconds):
        """Everything written during the next seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._read(deadline - time.monotonic())
        written, self.lines = self.lines, []
        return [json.loads(line) for line in written]


def finish(process):
    """Ends a probe the test started (killed if it still runs) and closes its pipes."""
    if process.poll() is None:
        process.kill()
    process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()
