#!/usr/bin/python3
"""The committed line schema is the one the field table makes, byte for byte.
Usage: compare_schema.py COMMITTED_SCHEMA SCHEMA_PROGRAM"""
import difflib
import subprocess
import sys

committed = open(sys.argv[1], encoding="utf-8").read()
generated = subprocess.run([sys.argv[2]], capture_output=True, text=True, check=True).stdout
if committed != generated:
    sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True),
                                               generated.splitlines(True),
                                               "committed", "from the field table"))
    print(f"\nwrite it anew: {sys.argv[2]} > {sys.argv[1]}")
    sys.exit(1)
