"""Start orvel-probe as a child process and read its focus and status events, and on request
(idle_after) its idle and lock events.

The probe is found by an explicit path, else ORVEL_PROBE, else orvel_probe/bin/orvel-probe
beside this package. Probe is for blocking programs, AsyncProbe for asyncio; once() and
async_once() run `orvel-probe --once`."""
from ._client import (AsyncProbe, OnceResult, Probe, ProbeError, ProbeExit, Restart,
                      async_once, once)
from ._events import (PROTOCOL_VERSION, FocusEvent, IdleEvent, LockEvent, ProbeEvent,
                      StatusEvent, parse_event)
from ._lines import ProbeLineError
from ._locate import ProbeNotFoundError, find_probe

__version__ = "0.1.0"

__all__ = [
    "AsyncProbe", "FocusEvent", "IdleEvent", "LockEvent", "OnceResult", "Probe", "ProbeError", "ProbeEvent", "ProbeExit",
    "ProbeLineError", "ProbeNotFoundError", "PROTOCOL_VERSION", "Restart", "StatusEvent",
    "async_once", "find_probe", "once", "parse_event",
]
