"""Finds the probe binary: an explicit path, else the ORVEL_PROBE environment variable, else
the binary shipped next to this package (orvel_probe/bin/orvel-probe). An explicit path is the
host's decision: when it names no file, that is the error, and no other probe is run in its
place. Otherwise the first that names a file wins; the error says every place that was tried,
and why it did not do."""
from __future__ import annotations

import os
import sys
from typing import List, Mapping, Optional

BINARY = "orvel-probe.exe" if sys.platform == "win32" else "orvel-probe"


class ProbeNotFoundError(FileNotFoundError):
    def __init__(self, tried: List[str]) -> None:
        super().__init__("orvel-probe was not found; tried: " + "; ".join(tried))
        #: Every place that was tried, and why it did not do.
        self.tried = tried


def find_probe(explicit_path: Optional[str] = None,
               env: Optional[Mapping[str, str]] = None) -> str:
    if explicit_path:
        if os.path.isfile(explicit_path):
            return os.path.abspath(explicit_path)
        raise ProbeNotFoundError([f"the path given: {explicit_path} does not exist"])
    environment = os.environ if env is None else env
    candidates = [
        ("the path given", explicit_path),
        ("ORVEL_PROBE", environment.get("ORVEL_PROBE")),
        ("next to the package", os.path.join(os.path.dirname(__file__), "bin", BINARY)),
    ]
    tried: List[str] = []
    for where, candidate in candidates:
        if not candidate:
            tried.append(f"{where}: not set")
        elif os.path.isfile(candidate):
            return os.path.abspath(candidate)
        else:
            tried.append(f"{where}: {candidate} does not exist")
    raise ProbeNotFoundError(tried)
