"""Splits the probe's standard output into lines. Reads end anywhere, even inside a UTF-8
sequence, so bytes are collected and only whole lines are decoded. A line longer than the bound
is reported once and skipped up to its line feed, without keeping its bytes."""
from __future__ import annotations

from typing import Callable, List


class ProbeLineError(Exception):
    """A line of the probe's output that could not be used; the stream goes on after it."""

    def __init__(self, message: str, line: str = "") -> None:
        super().__init__(message)
        #: The offending line when it could be decoded, cut to 200 characters; else empty.
        self.line = line[:200]


class LineSplitter:
    def __init__(self, max_line_bytes: int, on_line: Callable[[str], None],
                 on_error: Callable[[ProbeLineError], None]) -> None:
        self.max_line_bytes = max_line_bytes
        self.on_line = on_line
        self.on_error = on_error
        self._parts: List[bytes] = []
        self._size = 0
        self._skipping = False

    def push(self, chunk: bytes) -> None:
        start = 0
        while start < len(chunk):
            end = chunk.find(b"\n", start)
            self._take(chunk[start:] if end == -1 else chunk[start:end])
            if end == -1:
                return
            self._finish_line()
            start = end + 1

    def end(self) -> None:
        """Whatever is left when the stream ends: a line the probe did not finish."""
        if self._size > 0 or self._skipping:
            self.on_error(ProbeLineError("the output ended inside a line"))
        self._parts, self._size, self._skipping = [], 0, False

    def _take(self, piece: bytes) -> None:
        if self._skipping or not piece:
            return
        if self._size + len(piece) > self.max_line_bytes:
            self.on_error(ProbeLineError(
                f"a line longer than {self.max_line_bytes} bytes was skipped"))
            self._parts, self._size, self._skipping = [], 0, True
            return
        self._parts.append(piece)
        self._size += len(piece)

    def _finish_line(self) -> None:
        skipped = self._skipping
        data = b"".join(self._parts)
        self._parts, self._size, self._skipping = [], 0, False
        if skipped:
            return
        try:
            line = data.decode("utf-8")
        except UnicodeDecodeError:
            self.on_error(ProbeLineError("a line that is not UTF-8 was skipped"))
            return
        self.on_line(line)
