#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (default 30 s) on a copy of
# the corpus in the repo. A crash or a broken invariant exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake --preset fuzz
cmake --build --preset fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for name in decode parse localstate; do
    mkdir -p "$work/$name"
    cp Tests/fuzz/corpus/"$name"/* "$work/$name/"
    echo "fuzzing $name for ${seconds}s"
    (cd "$work" && "$OLDPWD/build/fuzz/Tests/fuzz/$name-fuzzer" -max_total_time="$seconds" \
        -max_len=65536 -timeout=10 -print_final_stats=1 "$work/$name" 2>&1 | tail -n 12)
done
