#!/usr/bin/env bash
# Times Tessaly as whole processes against what it is measured by, runs of
# the two sides alternating, and prints the ratios:
#   - start of tessaly until its window is mapped under Xvfb, against a
#     minimal frameless Qt window waited for the same way (target: 1.5 x);
#   - tessaly-export of a 4000 x 3000 JPEG against the ImageMagick command a
#     user would type instead (target: 0.5 x);
#   - the peak resident memory of opening the 48 MP photo in the window and
#     zooming it to 0.25 and back to 1 (target: 1.5 x one decoded copy).
# Not part of test.sh. Usage, from anywhere:
#   bench/compare.sh [BUILD_DIR]     a Release build with the benchmarks,
#                                    default build/bench-release (built here)
# RUNS=N sets the runs of each side (default 15).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$source_dir/build/bench-release}"
runs="${RUNS:-15}"

source "$source_dir/cmake/setup.sh"
tessaly_install_missing xvfb xauth xdotool imagemagick time
if [ -z "${1:-}" ]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" >/dev/null
fi
# Debian's own binary, whatever else is called convert on the PATH.
im=$(command -v convert-im6.q16 || command -v convert)

work="$(mktemp -d)"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bench/tessaly-bench-files" "$work"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%d\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Xvfb on a free display, no window manager: a window is mapped as asked.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Nanoseconds from the start of the command to its window, found by title,
# being visible; then the program is ended. xdotool's own --sync looks only
# every half second, so it is asked again and again instead.
window_time() {  # window_time TITLE_PATTERN COMMAND...
  local pattern="$1" start pid end
  shift
  start=$(now)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; do :; done
  end=$(now)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo $((end - start))
}

process_time() {  # process_time COMMAND...
  local start
  start=$(now)
  "$@" >/dev/null 2>&1
  echo $(($(now) - start))
}

: >"$work/tessaly" >"$work/window" >"$work/export" >"$work/export-zoomed" >"$work/magick"
# One unmeasured round first: the files and libraries into the page cache.
window_time '^minimal-window$' "$build/bench/tessaly-minimal-window" >/dev/null
window_time '^Tessaly - ' "$build/app/tessaly" >/dev/null
for _ in $(seq "$runs"); do
  window_time '^Tessaly - ' "$build/app/tessaly" >>"$work/tessaly"
  window_time '^minimal-window$' "$build/bench/tessaly-minimal-window" >>"$work/window"
done
magick() {
  "$im" -define jpeg:size=432x432 "$work/photo.jpg" -resize '216x216^' -gravity center -extent 216x216 +dither \
    -remap "$work/cube.png" \( -size 216x216 xc:black -fill white -draw "circle 107.5,107.5 107.5,0" \) \
    -alpha off -compose CopyOpacity -composite "$work/magick.gif"
}
magick
for _ in $(seq "$runs"); do
  process_time "$build/cli/tessaly-export" "$work/photo.jpg" "$work/face.gif" >>"$work/export"
  process_time magick >>"$work/magick"
  process_time "$build/cli/tessaly-export" --zoom -3 "$work/photo.jpg" "$work/face-zoomed.gif" >>"$work/export-zoomed"
done

tessaly=$(median <"$work/tessaly")
window=$(median <"$work/window")
export_ns=$(median <"$work/export")
zoomed=$(median <"$work/export-zoomed")
magick_ns=$(median <"$work/magick")
peak_kb=$(/usr/bin/time -f %M "$build/bench/tessaly-memory-walk" "$work/large.jpg" 2>&1 >/dev/null | tail -n 1)
copy_bytes=$((8000 * 6000 * 4))

echo "Medians of $runs runs each."
echo "start to window:  tessaly $(ms "$tessaly") ms, minimal Qt window $(ms "$window") ms," \
  "ratio $(ratio "$tessaly" "$window") (target 1.5)"
echo "export 4000x3000: tessaly-export $(ms "$export_ns") ms (--zoom -3: $(ms "$zoomed") ms)," \
  "ImageMagick $(ms "$magick_ns") ms, ratio $(ratio "$export_ns" "$magick_ns")" \
  "($(ratio "$zoomed" "$magick_ns") zoomed out) (target 0.5)"
echo "peak memory:      $((peak_kb / 1024)) MB opening 8000x6000 and zooming to 0.25 and back," \
  "$(ratio $((peak_kb * 1024)) "$copy_bytes") x one decoded copy (target 1.5)"
