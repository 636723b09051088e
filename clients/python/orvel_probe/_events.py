"""One event line read into a typed event, as docs/protocol.md describes it: a line of an
unknown version is refused, keys this client does not know are left out, and a known key with
the wrong type makes the whole line unusable."""
from __future__ import annotations

import json
from dataclasses import dataclass
from typing import Any, Callable, Dict, Optional, Tuple, Union

from ._lines import ProbeLineError

PROTOCOL_VERSION = 1
_INT32 = (-2**31, 2**31 - 1)


@dataclass(frozen=True)
class StatusEvent:
    """Whether the probe holds the Accessibility permission (always true off macOS)."""
    v: int
    ts: int
    accessibility: bool
    type: str = "status"


@dataclass(frozen=True)
class FocusEvent:
    """The frontmost application and its focused window; absent values are None."""
    v: int
    ts: int
    bundle_id: Optional[str] = None
    app: Optional[str] = None
    pid: Optional[int] = None
    title: Optional[str] = None
    window_id: Optional[str] = None
    url: Optional[str] = None
    page_title: Optional[str] = None
    private: Optional[bool] = None
    type: str = "focus"


@dataclass(frozen=True)
class IdleEvent:
    """Whether no input has come for the threshold (only with idle_after); ts is when input
    stopped (idle) or came back."""
    v: int
    ts: int
    idle: bool
    type: str = "idle"


@dataclass(frozen=True)
class LockEvent:
    """Whether the session is locked (only with idle_after)."""
    v: int
    ts: int
    locked: bool
    type: str = "lock"


ProbeEvent = Union[StatusEvent, FocusEvent, IdleEvent, LockEvent]


def _is_text(value: Any) -> bool:
    return isinstance(value, str)


def _is_flag(value: Any) -> bool:
    return isinstance(value, bool)


def _is_pid(value: Any) -> bool:
    return isinstance(value, int) and not isinstance(value, bool) and \
        _INT32[0] <= value <= _INT32[1]


#: The optional keys of a focus line: its name in the line, its attribute, its test.
FOCUS_KEYS: Dict[str, Tuple[str, Callable[[Any], bool]]] = {
    "bundleId": ("bundle_id", _is_text),
    "app": ("app", _is_text),
    "pid": ("pid", _is_pid),
    "title": ("title", _is_text),
    "windowId": ("window_id", _is_text),
    "url": ("url", _is_text),
    "pageTitle": ("page_title", _is_text),
    "private": ("private", _is_flag),
}


def parse_event(line: str) -> ProbeEvent:
    """Reads one line; raises ProbeLineError when it is not a usable line of this protocol."""
    try:
        data = json.loads(line)
    except ValueError:
        raise ProbeLineError("a line that is not JSON was skipped", line) from None
    if not isinstance(data, dict):
        raise ProbeLineError("a line that is not a JSON object was skipped", line)
    version = data.get("v")
    if not (isinstance(version, int) and not isinstance(version, bool)
            and version == PROTOCOL_VERSION):
        raise ProbeLineError(f"a line of protocol version {json.dumps(version)} "
                             f"(this client reads {PROTOCOL_VERSION}) was skipped", line)
    ts = data.get("ts")
    if not isinstance(ts, int) or isinstance(ts, bool):
        raise ProbeLineError('a line without an integer "ts" was skipped', line)
    kind = data.get("type")
    if kind == "status":
        if not _is_flag(data.get("accessibility")):
            raise ProbeLineError('a status line without a boolean "accessibility" was skipped',
                                 line)
        return StatusEvent(v=version, ts=ts, accessibility=data["accessibility"])
    if kind == "idle":
        if not _is_flag(data.get("idle")):
            raise ProbeLineError('an idle line without a boolean "idle" was skipped', line)
        return IdleEvent(v=version, ts=ts, idle=data["idle"])
    if kind == "lock":
        if not _is_flag(data.get("locked")):
            raise ProbeLineError('a lock line without a boolean "locked" was skipped', line)
        return LockEvent(v=version, ts=ts, locked=data["locked"])
    if kind != "focus":
        raise ProbeLineError(f"a line of unknown type {json.dumps(kind)} was skipped", line)
    values: Dict[str, Any] = {}
    for key, (attribute, valid) in FOCUS_KEYS.items():
        if key not in data:
            continue
        if not valid(data[key]):
            raise ProbeLineError(f'a focus line with a wrong "{key}" was skipped', line)
        values[attribute] = data[key]
    return FocusEvent(v=version, ts=ts, **values)
