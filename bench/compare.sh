#!/usr/bin/env bash
# Times Tessaly as whole processes against what it is measured by, runs of
# the two sides alternating, and prints the ratios:
#   - start of tessaly until its window is mapped under Xvfb, against a
#     minimal frameless Qt window waited for the same way (target: 1.5 x);
#   - tessaly-export of a 4000 x 3000 JPEG against the ImageMagick command a
#     user would type instead (target: 0.5 x);
#   - tessaly-export of the 48 MP photo at zoom 0, which decodes only the
#     square the circle shows and reads the rest of the scan data, against
#     djpeg -crop of that square (target: 1.3 x), whose skip to the end
#     stops reading, and of a square on the last rows, which reads all the
#     scan data as the export does; its peak memory (target: under 64 MB),
#     and the same for a progressive copy;
#   - start of tessaly with the 48 MP photo until the photo shows in the
#     workspace (tessaly-photo-wait looks at the screen every half
#     millisecond), against the build BASE_BUILD names if given (target
#     0.5 x);
#   - tessaly-export of the 48 MP photo as a GIF and as a BMP against
#     Pillow's script for the same face (target: 0.8 x each);
#   - the peak resident memory of opening the 48 MP photo in the window and
#     zooming it to the smallest factor and back to 1 (target: 1.5 x one
#     decoded copy), then opening a second one (target: 2.3 x).
# Not part of test.sh. Usage, from anywhere:
#   bench/compare.sh [BUILD_DIR]     a Release build with the benchmarks,
#                                    default build/bench-release (built here)
# RUNS=N sets the runs of each side (default 15); BASE_BUILD=DIR a Release
# build of an earlier version to time the start with the photo against.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$source_dir/build/bench-release}"
runs="${RUNS:-15}"

source "$source_dir/cmake/setup.sh"
tessaly_install_missing xvfb xauth xdotool imagemagick time libjpeg-turbo-progs python3-pil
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

# Peak resident memory of a command, kB.
peak_of() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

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

# The square the export decodes at zoom 0: the crop square of the centred
# photo, 216 pixels a side.
crop="216x216+3892+2892"
bottom="216x216+3892+5784"
jpegtran -progressive "$work/large.jpg" >"$work/large-progressive.jpg"
: >"$work/export48" >"$work/djpeg48" >"$work/djpeg48-bottom"
process_time djpeg -crop "$crop" "$work/large.jpg" >/dev/null
for _ in $(seq "$runs"); do
  process_time "$build/cli/tessaly-export" "$work/large.jpg" "$work/face48.gif" >>"$work/export48"
  process_time djpeg -crop "$crop" "$work/large.jpg" >>"$work/djpeg48"
  process_time djpeg -crop "$bottom" "$work/large.jpg" >>"$work/djpeg48-bottom"
done
export48_kb=$(peak_of "$build/cli/tessaly-export" "$work/large.jpg" "$work/face48.gif")
progressive_kb=$(peak_of "$build/cli/tessaly-export" "$work/large-progressive.jpg" "$work/face48p.gif")
djpeg_kb=$(peak_of djpeg -crop "$crop" "$work/large.jpg")

# Pillow's way to the same face at zoom 0: the centre square mapped onto the
# cube's colours, the outside of the circle transparent. Debian's Python,
# whatever else is called python3 on the PATH.
cat >"$work/pillow_face.py" <<'PY'
import sys
from PIL import Image, ImageDraw
picture = Image.open(sys.argv[1])
left, top = (picture.width - 216) // 2, (picture.height - 216) // 2
face = picture.crop((left, top, left + 216, top + 216)).convert("RGB")
levels = [0, 64, 128, 192, 255]
cube = Image.new("P", (1, 1))
cube.putpalette([c for b in levels for g in levels for r in levels for c in (r, g, b)] + [0] * 393)
indexed = face.quantize(palette=cube, dither=Image.Dither.NONE)
outside = Image.new("L", (216, 216), 255)
ImageDraw.Draw(outside).ellipse((0, 0, 215, 215), fill=0)
indexed.paste(125, (0, 0, 216, 216), outside)
indexed.save(sys.argv[2], transparency=125)
PY
/usr/bin/python3 -c "
from PIL import Image
import sys
photo = Image.open(sys.argv[1] + '/large.jpg')
photo.save(sys.argv[1] + '/large.bmp')
photo.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE).save(sys.argv[1] + '/large.gif')
" "$work"
for kind in gif bmp; do
  : >"$work/export-$kind" >"$work/pillow-$kind"
  process_time /usr/bin/python3 "$work/pillow_face.py" "$work/large.$kind" "$work/pillow.gif" >/dev/null
  for _ in $(seq "$runs"); do
    process_time "$build/cli/tessaly-export" "$work/large.$kind" "$work/face-$kind.gif" >>"$work/export-$kind"
    process_time /usr/bin/python3 "$work/pillow_face.py" "$work/large.$kind" "$work/pillow.gif" >>"$work/pillow-$kind"
  done
done

: >"$work/photo" >"$work/photo-base"
"$build/bench/tessaly-photo-wait" "$build/app/tessaly" "$work/large.jpg" >/dev/null
for _ in $(seq "$runs"); do
  "$build/bench/tessaly-photo-wait" "$build/app/tessaly" "$work/large.jpg" >>"$work/photo"
  if [ -n "${BASE_BUILD:-}" ]; then
    "$build/bench/tessaly-photo-wait" "$BASE_BUILD/app/tessaly" "$work/large.jpg" >>"$work/photo-base"
  fi
done

tessaly=$(median <"$work/tessaly")
window=$(median <"$work/window")
export_ns=$(median <"$work/export")
zoomed=$(median <"$work/export-zoomed")
magick_ns=$(median <"$work/magick")
walk=$("$build/bench/tessaly-memory-walk" "$work/large.jpg" "$work/large.jpg")
peak_kb=$(echo "$walk" | sed -n 's/^peak resident memory: \([0-9]*\) kB$/\1/p')
second_kb=$(echo "$walk" | sed -n 's/^peak resident memory after the second picture: \([0-9]*\) kB$/\1/p')
copy_bytes=$((8000 * 6000 * 4))

echo "Medians of $runs runs each."
echo "start to window:  tessaly $(ms "$tessaly") ms, minimal Qt window $(ms "$window") ms," \
  "ratio $(ratio "$tessaly" "$window") (target 1.5)"
echo "export 4000x3000: tessaly-export $(ms "$export_ns") ms (--zoom -3: $(ms "$zoomed") ms)," \
  "ImageMagick $(ms "$magick_ns") ms, ratio $(ratio "$export_ns" "$magick_ns")" \
  "($(ratio "$zoomed" "$magick_ns") zoomed out) (target 0.5)"
echo "export 8000x6000: tessaly-export $(ms "$(median <"$work/export48")") ms, djpeg -crop $crop" \
  "$(ms "$(median <"$work/djpeg48")") ms, ratio $(ratio "$(median <"$work/export48")" "$(median <"$work/djpeg48")")" \
  "(target 1.3); djpeg -crop $bottom $(ms "$(median <"$work/djpeg48-bottom")") ms, ratio" \
  "$(ratio "$(median <"$work/export48")" "$(median <"$work/djpeg48-bottom")"); peak $((export48_kb / 1024)) MB (target 64), progressive $((progressive_kb / 1024)) MB," \
  "djpeg $((djpeg_kb / 1024)) MB"
if [ -n "${BASE_BUILD:-}" ]; then
  echo "photo shown:      tessaly 8000x6000 $(ms "$(median <"$work/photo")") ms, earlier build" \
    "$(ms "$(median <"$work/photo-base")") ms, ratio $(ratio "$(median <"$work/photo")" "$(median <"$work/photo-base")")" \
    "(target 0.5)"
else
  echo "photo shown:      tessaly 8000x6000 $(ms "$(median <"$work/photo")") ms (BASE_BUILD unset: no anchor)"
fi
for kind in gif bmp; do
  echo "export 8000x6000 $kind: tessaly-export $(ms "$(median <"$work/export-$kind")") ms, Pillow" \
    "$(ms "$(median <"$work/pillow-$kind")") ms, ratio" \
    "$(ratio "$(median <"$work/export-$kind")" "$(median <"$work/pillow-$kind")") (target 0.8)"
done
echo "peak memory:      $((peak_kb / 1024)) MB opening 8000x6000 and zooming to the smallest factor and back," \
  "$(ratio $((peak_kb * 1024)) "$copy_bytes") x one decoded copy (target 1.5); a second photo after it" \
  "$((second_kb / 1024)) MB, $(ratio $((second_kb * 1024)) "$copy_bytes") x (target 2.3)"
