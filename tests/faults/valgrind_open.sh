#!/usr/bin/env bash
# valgrind_open.sh TESSALY-EXPORT FILE: opens FILE the way tessaly-export
# does, under valgrind's memcheck. Passes when no read of uninitialised or
# freed memory happens, whether the picture opens (exit 0) or is refused
# (exit 3). Exits 77 (skipped) without valgrind.
set -euo pipefail
program=$1
picture=$2
command -v valgrind >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set +e
# Short translation blocks: dav1d's decode of a monochrome (alpha) plane
# otherwise overflows VEX's temporary storage and valgrind itself aborts.
QT_QPA_PLATFORM=offscreen valgrind --quiet --error-exitcode=99 --track-origins=yes --leak-check=no \
    --vex-guest-max-insns=20 "$program" -- "$picture" "$work/face.gif" 2>"$work/log"
status=$?
set -e
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    cat "$work/log" >&2
    echo "valgrind_open: $picture gave exit $status" >&2
    exit 1
fi
