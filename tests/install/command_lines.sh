#!/bin/bash
# command_lines.sh TESSALY TESSALY_EXPORT VERSION PHOTO: runs both programs
# as a shell user would, with no display: help and version, each kind of
# usage error, a standard output that cannot be written, and "-" for
# tessaly-export's standard input and output.
set -uo pipefail
declare -A path=([tessaly]=$(realpath "$1") [tessaly-export]=$(realpath "$2"))
version=$3 photo=$(realpath "$4") script=$(realpath "$0")
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# matches KIND FILE PROGRAM: empty; help (wholly Chinese: no two English words
# in a row); version; usage (one line naming the program); face (the bytes of
# the face written to a file).
matches() {
  local kind=$1 file=$2 program=$3
  case $kind in
    empty) [ ! -s "$file" ] ;;
    help) head -n1 "$file" | grep -q "^用法：$program " && ! grep -qE '[A-Za-z]{2,} [a-z]{2,}' "$file" ;;
    version) [ "$(cat "$file")" = "$program $version" ] ;;
    usage) [ "$(wc -l <"$file")" -eq 1 ] && grep -q "^$program: ." "$file" ;;
    face) cmp -s "$file" "$work/file.gif" ;;
  esac
}

# [stdin=FILE] expect STATUS STDOUT_KIND STDERR_KIND PROGRAM ARGS...: FILE
# comes through a pipe, as from another program.
expect() {
  local status=$1 out_kind=$2 err_kind=$3 program=$4
  shift 4
  "${path[$program]}" "$@" >"${stdout:-$work/out}" 2>"$work/err" < <(cat "${stdin:-/dev/null}")
  local actual=$?
  if [ "$actual" != "$status" ] || ! matches "$out_kind" "$work/out" "$program" ||
     ! matches "$err_kind" "$work/err" "$program"; then
    echo "FAILED: $program $* exited $actual (expected $status, stdout $out_kind, stderr $err_kind)"
    sed 's/^/  stdout: /' "$work/out"
    sed 's/^/  stderr: /' "$work/err"
    failures=$((failures + 1))
  fi
}

for program in tessaly tessaly-export; do
  expect 0 help empty $program --help
  expect 0 help empty $program -h
  expect 0 version empty $program --version
  expect 2 empty usage $program --bogus
  expect 2 empty usage $program -x
  # A full disk under standard output: a failure, said on standard error.
  if "${path[$program]}" --help >/dev/full 2>"$work/err" || ! matches usage "$work/err" $program ||
     ! grep -q "：磁盘已满。$" "$work/err"; then
    echo "FAILED: $program --help >/dev/full exited 0 or did not say the disk is full"
    failures=$((failures + 1))
  fi
done

expect 2 empty usage tessaly one.jpg two.jpg
# The window with no display to show it on: one line of ours, not Qt's abort.
expect 1 empty usage tessaly
expect 1 empty usage tessaly "$photo"
expect 2 empty usage tessaly ""
expect 2 empty usage tessaly-export "" out.gif
expect 2 empty usage tessaly-export in.jpg ""
for arguments in "in.jpg" "in.jpg out.gif extra" "--zoom x in.jpg out.gif" "in.jpg out.gif --zoom" \
                 "--move 1 in.jpg out.gif" "--zoom 1 --zoom 2 in.jpg out.gif"; do
  # shellcheck disable=SC2086
  expect 2 empty usage tessaly-export $arguments
done

# "-" both ways: what the pipe brings is read as the file would be, the face
# on standard output is the file's, byte for byte, and no file is named "-".
cd "$work"
"${path[tessaly-export]}" --zoom 1 "$photo" "$work/file.gif" || failures=$((failures + 1))
stdin=$photo expect 0 empty empty tessaly-export --zoom 1 - "$work/piped.gif"
matches face "$work/piped.gif" tessaly-export || {
  echo "FAILED: the face of a piped photo differs from the file's"
  failures=$((failures + 1))
}
expect 0 face empty tessaly-export --zoom 1 "$photo" -
stdin=$photo expect 0 face empty tessaly-export --zoom 1 - -
stdin=$script expect 3 empty usage tessaly-export - "$work/script.gif"
stdout=/dev/full expect 4 empty usage tessaly-export "$photo" -
# On a terminal (script gives one) the face is refused before anything is read.
script -qec "'${path[tessaly-export]}' '$photo' - 2>'$work/err'" /dev/null >/dev/null
status=$?
if [ "$status" != 2 ] || ! matches usage "$work/err" tessaly-export; then
  echo "FAILED: tessaly-export PHOTO - on a terminal exited $status"
  failures=$((failures + 1))
fi
if [ -e "$work/-" ]; then
  echo "FAILED: a file named - was made"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "command lines as expected"
