"""The probe as a child process: started with --exit-on-stdin-eof, so it never outlives its
host, read line by line into typed events, restarted with back-off when asked to. Reading
happens only while the host takes events, so a slow host holds the probe back (the probe then
keeps only the newest states) instead of buffering without end."""
from __future__ import annotations

import asyncio
import collections
import logging
import os
import subprocess
import threading
import time
from dataclasses import dataclass
from typing import (IO, AsyncIterator, Callable, Deque, Iterator, List, Mapping, Optional,
                    Union)

from ._events import FocusEvent, ProbeEvent, StatusEvent, parse_event
from ._lines import LineSplitter, ProbeLineError
from ._locate import find_probe

MAX_LINE_BYTES = 1 << 20
_log = logging.getLogger("orvel_probe")


@dataclass(frozen=True)
class Restart:
    """Start the probe again when it exits on its own: after initial_delay seconds, doubling
    with every restart in a row up to max_delay; a run that lasted max_delay starts over."""
    initial_delay: float = 0.5
    max_delay: float = 30.0


@dataclass(frozen=True)
class ProbeExit:
    #: The exit status; negative for a signal, as subprocess tells it; None if it never ran.
    returncode: Optional[int]
    restarting: bool = False
    delay: float = 0.0
    #: Set when the probe could not be started again.
    error: Optional[OSError] = None


@dataclass(frozen=True)
class OnceResult:
    status: StatusEvent
    focus: Optional[FocusEvent]


class ProbeError(RuntimeError):
    """orvel-probe --once did not give a usable answer."""


def _log_line_error(error: ProbeLineError) -> None:
    _log.warning("orvel-probe: %s", error)


LONGEST_IDLE_SECONDS = 86400


def _probe_arguments(idle_after: Optional[int]) -> List[str]:
    """The probe's arguments: idle and lock lines only when asked for, with a threshold the
    probe takes (whole seconds, 1 to 86,400); anything else is the host's mistake, said at
    once."""
    if idle_after is None:
        return ["--exit-on-stdin-eof"]
    if isinstance(idle_after, bool) or not isinstance(idle_after, int) or \
            not 1 <= idle_after <= LONGEST_IDLE_SECONDS:
        raise ValueError(f"idle_after must be whole seconds from 1 to {LONGEST_IDLE_SECONDS}, "
                         f"not {idle_after!r}")
    return ["--exit-on-stdin-eof", f"--idle-after={idle_after}"]


class _Lifecycle:
    """What the blocking and the asyncio client share: options, line splitting, restarts."""

    def __init__(self, probe_path: Optional[str], env: Optional[Mapping[str, str]],
                 restart: Union[bool, Restart], max_line_bytes: int, stop_timeout: float,
                 on_line_error: Optional[Callable[[ProbeLineError], None]],
                 on_exit: Optional[Callable[[ProbeExit], None]],
                 on_diagnostic: Optional[Callable[[str], None]],
                 idle_after: Optional[int]) -> None:
        self.arguments = _probe_arguments(idle_after)
        self.probe = find_probe(probe_path, env)
        self.env = dict(os.environ if env is None else env)
        self.restart = Restart() if restart is True else (restart or None)
        self.stop_timeout = stop_timeout
        self.on_line_error = on_line_error or _log_line_error
        self.on_exit = on_exit
        self.on_diagnostic = on_diagnostic
        self.max_line_bytes = max_line_bytes
        self.pending: Deque[ProbeEvent] = collections.deque()
        self.stopping = False
        self.attempts = 0
        self.started_at = 0.0
        self.last_exit: Optional[ProbeExit] = None
        self.splitter = self.new_splitter()

    def new_splitter(self) -> LineSplitter:
        return LineSplitter(self.max_line_bytes, self.deliver, self.on_line_error)

    def deliver(self, line: str) -> None:
        try:
            self.pending.append(parse_event(line))
        except ProbeLineError as error:
            self.on_line_error(error)

    def exited(self, returncode: Optional[int]) -> ProbeExit:
        """Records an exit; says whether, and after how long, the probe starts again."""
        restarting = self.restart is not None and not self.stopping
        delay = 0.0
        if self.restart is not None and restarting:
            if time.monotonic() - self.started_at >= self.restart.max_delay:
                self.attempts = 0
            delay = min(self.restart.initial_delay * 2 ** self.attempts, self.restart.max_delay)
            self.attempts += 1
        exit = ProbeExit(returncode, restarting, delay)
        self.last_exit = exit
        if self.on_exit:
            self.on_exit(exit)
        return exit

    def failed_to_start(self, error: OSError) -> None:
        self.last_exit = ProbeExit(None, False, 0.0, error)
        if self.on_exit:
            self.on_exit(self.last_exit)


class _Client:
    """What the blocking and the asyncio client share: their options, held in one lifecycle, and
    the pid."""

    _process: Optional[Union["subprocess.Popen[bytes]", asyncio.subprocess.Process]]

    def __init__(self, probe_path: Optional[str] = None, *,
                 env: Optional[Mapping[str, str]] = None, restart: Union[bool, Restart] = False,
                 max_line_bytes: int = MAX_LINE_BYTES, stop_timeout: float = 2.0,
                 on_line_error: Optional[Callable[[ProbeLineError], None]] = None,
                 on_exit: Optional[Callable[[ProbeExit], None]] = None,
                 on_diagnostic: Optional[Callable[[str], None]] = None,
                 idle_after: Optional[int] = None) -> None:
        """Finds the probe (ProbeNotFoundError when there is none); start() starts it. With
        idle_after (whole seconds, 1 to 86400; ValueError otherwise) the probe also reports
        IdleEvent and LockEvent."""
        self._life = _Lifecycle(probe_path, env, restart, max_line_bytes, stop_timeout,
                                on_line_error, on_exit, on_diagnostic, idle_after)
        self._prepare()

    def _prepare(self) -> None:
        """The client's own state, before anything is started."""
        raise NotImplementedError

    @property
    def pid(self) -> Optional[int]:
        process = self._process
        return process.pid if process else None


class Probe(_Client):
    """The probe in a blocking program: iterate over it for events.

    with Probe() as probe:
        for event in probe:
            ...
    """

    _process: Optional[subprocess.Popen[bytes]]

    def _prepare(self) -> None:
        self._process = None
        self._woken = threading.Event()
        self._lock = threading.Lock()

    def start(self) -> "Probe":
        """Starts the probe; raises OSError when it cannot be started."""
        self._spawn()
        return self

    def _spawn(self) -> None:
        life = self._life
        process = subprocess.Popen([life.probe, *life.arguments], env=life.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE if life.on_diagnostic else None)
        life.started_at = time.monotonic()
        life.splitter = life.new_splitter()
        if life.on_diagnostic and process.stderr:
            threading.Thread(target=_forward_lines, args=(process.stderr, life.on_diagnostic),
                             daemon=True).start()
        with self._lock:
            self._process = process
            if life.stopping:  # stop() came while this one was being started
                _close(process.stdin)

    def __iter__(self) -> Iterator[ProbeEvent]:
        life = self._life
        while True:
            if life.pending:
                yield life.pending.popleft()
                continue
            process = self._process
            if process is None:
                return
            assert process.stdout is not None
            chunk = os.read(process.stdout.fileno(), 65536)
            if chunk:
                life.splitter.push(chunk)
                continue
            life.splitter.end()
            exit = life.exited(process.wait())
            _close(process.stdin)
            process.stdout.close()
            with self._lock:
                self._process = None
            if not exit.restarting or self._woken.wait(exit.delay) or life.stopping:
                continue  # what is still pending is delivered, then the iteration ends
            try:
                self._spawn()
            except OSError as error:
                life.failed_to_start(error)

    def stop(self, timeout: Optional[float] = None) -> Optional[ProbeExit]:
        """Closes the probe's standard input and waits; kills it after the timeout. No restart
        follows. Safe to call from another thread while one iterates."""
        life = self._life
        life.stopping = True
        self._woken.set()
        with self._lock:
            process = self._process
        if process is None:
            return life.last_exit
        _close(process.stdin)
        try:
            returncode = process.wait(life.stop_timeout if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            returncode = process.wait()
        if life.last_exit is None or life.last_exit.returncode != returncode:
            life.last_exit = ProbeExit(returncode)
        return life.last_exit

    def __enter__(self) -> "Probe":
        return self.start() if self._process is None else self

    def __exit__(self, *exc: object) -> None:
        self.stop()


class AsyncProbe(_Client):
    """The probe in an asyncio program.

    async with AsyncProbe() as probe:
        async for event in probe:
            ...
    """

    _process: Optional[asyncio.subprocess.Process]

    def _prepare(self) -> None:
        self._process = None
        self._woken: Optional[asyncio.Event] = None
        self._diagnostics: List["asyncio.Task[None]"] = []

    async def start(self) -> "AsyncProbe":
        await self._spawn()
        return self

    async def _spawn(self) -> None:
        life = self._life
        self._woken = self._woken or asyncio.Event()
        self._process = await asyncio.create_subprocess_exec(
            life.probe, *life.arguments, env=life.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE if life.on_diagnostic else None)
        life.started_at = time.monotonic()
        life.splitter = life.new_splitter()
        if life.on_diagnostic and self._process.stderr:
            self._diagnostics.append(asyncio.ensure_future(
                _forward_async_lines(self._process.stderr, life.on_diagnostic)))

    def __aiter__(self) -> AsyncIterator[ProbeEvent]:
        return self._events()

    async def _events(self) -> AsyncIterator[ProbeEvent]:
        life = self._life
        while True:
            if life.pending:
                yield life.pending.popleft()
                continue
            process = self._process
            if process is None:
                return
            assert process.stdout is not None
            chunk = await process.stdout.read(65536)
            if chunk:
                life.splitter.push(chunk)
                continue
            life.splitter.end()
            exit = life.exited(await process.wait())
            self._process = None
            if not exit.restarting or life.stopping:
                continue
            assert self._woken is not None
            try:
                await asyncio.wait_for(self._woken.wait(), exit.delay)
                continue  # stopped while waiting
            except asyncio.TimeoutError:
                pass
            try:
                await self._spawn()
            except OSError as error:
                life.failed_to_start(error)

    async def stop(self, timeout: Optional[float] = None) -> Optional[ProbeExit]:
        life = self._life
        life.stopping = True
        if self._woken:
            self._woken.set()
        process = self._process
        if process is None:
            return life.last_exit
        if process.stdin:
            process.stdin.close()
        try:
            returncode = await asyncio.wait_for(
                process.wait(), life.stop_timeout if timeout is None else timeout)
        except asyncio.TimeoutError:
            process.kill()
            returncode = await process.wait()
        for task in self._diagnostics:
            task.cancel()
        if life.last_exit is None or life.last_exit.returncode != returncode:
            life.last_exit = ProbeExit(returncode)
        return life.last_exit

    async def __aenter__(self) -> "AsyncProbe":
        return await self.start() if self._process is None else self

    async def __aexit__(self, *exc: object) -> None:
        await self.stop()


def once(probe_path: Optional[str] = None, *, env: Optional[Mapping[str, str]] = None,
         timeout: float = 10.0, max_line_bytes: int = MAX_LINE_BYTES) -> OnceResult:
    """Runs orvel-probe --once: its status line, and its focus line when an application is
    frontmost. Raises ProbeError when the probe fails or writes something unusable."""
    probe = find_probe(probe_path, env)
    try:
        result = subprocess.run([probe, "--once"], env=None if env is None else dict(env),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise ProbeError(f"orvel-probe --once did not end within {timeout} s") from None
    return _once_result(result.returncode, result.stdout, result.stderr, max_line_bytes)


async def async_once(probe_path: Optional[str] = None, *,
                     env: Optional[Mapping[str, str]] = None, timeout: float = 10.0,
                     max_line_bytes: int = MAX_LINE_BYTES) -> OnceResult:
    probe = find_probe(probe_path, env)
    process = await asyncio.create_subprocess_exec(
        probe, "--once", env=None if env is None else dict(env), stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = await asyncio.wait_for(process.communicate(), timeout)
    except asyncio.TimeoutError:
        process.kill()
        await process.wait()
        raise ProbeError(f"orvel-probe --once did not end within {timeout} s") from None
    assert process.returncode is not None
    return _once_result(process.returncode, out, err, max_line_bytes)


def _once_result(returncode: int, out: bytes, err: bytes, max_line_bytes: int) -> OnceResult:
    events: List[ProbeEvent] = []
    errors: List[ProbeLineError] = []

    def read(line: str) -> None:
        try:
            events.append(parse_event(line))
        except ProbeLineError as error:
            errors.append(error)

    splitter = LineSplitter(max_line_bytes, read, errors.append)
    splitter.push(out)
    splitter.end()
    status = next((e for e in events if isinstance(e, StatusEvent)), None)
    focus = next((e for e in events if isinstance(e, FocusEvent)), None)
    if returncode != 0 or status is None or errors:
        reason = (str(errors[0]) if errors else f"it exited with status {returncode}"
                  if returncode != 0 else "it wrote no status line")
        diagnostics = err.decode("utf-8", "replace").strip()
        raise ProbeError(f"orvel-probe --once failed: {reason}"
                         + (f" ({diagnostics})" if diagnostics else ""))
    return OnceResult(status, focus)


def _close(stream: Optional[IO[bytes]]) -> None:
    if stream:
        try:
            stream.close()
        except OSError:
            pass  # the probe is gone already: its exit says so


def _forward_lines(stream: IO[bytes], handle: Callable[[str], None]) -> None:
    for line in stream:
        handle(line.decode("utf-8", "replace").rstrip("\n"))
    stream.close()


async def _forward_async_lines(stream: asyncio.StreamReader,
                               handle: Callable[[str], None]) -> None:
    while line := await stream.readline():
        handle(line.decode("utf-8", "replace").rstrip("\n"))
