#!/usr/bin/python3
"""The man page against the code it documents: every flag the entry reads and every desktop
folder's name is in it, and groff formats it without a warning.
Usage: check_man_page.py SOURCE_DIR"""
import glob
import re
import subprocess
import sys

source = sys.argv[1]
page = open(f"{source}/docs/orvel-probe.1").read()
text = page.replace("\\-", "-")
entry = open(f"{source}/Sources/orvel-probe/Entry.cpp").read()
desktops = "".join(open(path).read()
                   for path in glob.glob(f"{source}/Sources/platform/*/Desktop.*"))

failures = []
flags = set(re.findall(r'"(--[a-z-]+)"', entry))
assert flags, "no flags found in Entry.cpp"
for flag in sorted(flags):
    if f".B {flag}" not in text and f".BR {flag}" not in text:
        failures.append(f"flag {flag} is not in the man page")
names = set(re.findall(r'DesktopChoice choice\{\s*"([a-z0-9]+)"', desktops))
assert len(names) >= 7, f"desktops found in Sources/platform/*/Desktop.*: {names}"
for name in sorted(names):
    if not re.search(rf"^\.BR? {name}\b", text, re.MULTILINE):
        failures.append(f"desktop {name} (ORVEL_BACKEND) is not in the man page")
warnings = subprocess.run(["groff", "-man", "-ww", "-z", f"{source}/docs/orvel-probe.1"],
                          capture_output=True, text=True).stderr
if warnings:
    failures.append(f"groff: {warnings}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
