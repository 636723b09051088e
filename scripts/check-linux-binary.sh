#!/usr/bin/env bash
# What the Linux binary asks of the system it runs on: only libraries every desktop has (glibc
# and its loader, libxcb, libwayland-client; everything else is linked in or loaded at run time)
# and glibc 2.35 at most (Ubuntu 22.04, Debian 12 and later). Hosts ship this one binary per
# architecture.
#
#   scripts/check-linux-binary.sh BINARY
set -euo pipefail
binary="${1:?the binary to check}"

needed="$(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}' | sort | tr '\n' ' ')"
allowed=" ld-linux-x86-64.so.2 ld-linux-aarch64.so.1 libc.so.6 libm.so.6 libwayland-client.so.0 libxcb.so.1 "
for library in $needed; do
    if [[ "$allowed" != *" $library "* ]]; then
        echo "the binary needs $library, which not every desktop has" >&2
        exit 1
    fi
done

oldest=GLIBC_2.35
newest="$(objdump -T "$binary" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)"
if [ "$(printf '%s\n' "$newest" "$oldest" | sort -V | tail -n 1)" != "$oldest" ]; then
    echo "the binary needs $newest; it must run on $oldest" >&2
    objdump -T "$binary" | grep "$newest" >&2
    exit 1
fi
echo "needs: $needed; glibc: $newest"
