#!/usr/bin/env bash
# Times Tessaly as whole processes against what it is measured by, runs of
# the two sides alternating, and prints the ratios:
#   - the cost rows, each side on a core of its own: tessaly-export of the
#     whole 12 MP and 1 MP photos in the circle against djpeg -scale 1/8
#     (target: 1.5 x djpeg plus the face's own cost, the export of a
#     216 x 216 JPEG); of the 48 MP photo at zoom 0 and at factor 1 against
#     the Huffman decode of its whole stream (target: 1.2 x) and djpeg -crop
#     of the circle's square, at the scale the export decodes it; of the 1 MP
#     photo at zoom 0 against the same crop (target: 2 x); and its start,
#     --version, against djpeg of a 300 x 300 JPEG and a minimal Qt Core
#     program (target: 2 x each);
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
# RUNS=N sets the runs of each side (default 15, 9 for the cost rows);
# BASE_BUILD=DIR a Release build of an earlier version to time the start with
# the photo and the exports of the cost rows against; ROWS=cost prints the
# cost rows alone.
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

# Nanoseconds a command takes, read from bash's own clock: no process is
# started to read the time on either side of it (a date each side added a
# millisecond, more than djpeg's whole start).
process_time() {  # process_time COMMAND...
  local start=$EPOCHREALTIME end
  "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  echo $(((${end/[.,]/} - ${start/[.,]/}) * 1000))
}

# The cost rows: what an export costs against the least the same work can
# cost. Each side runs once unmeasured, then the sides take turns, each on a
# core of its own in each round (the subshell pins itself before the clock
# starts and the command inherits the core).
cost_runs="${RUNS:-9}"
cores=$(nproc)
core() { echo $((cores - 1 - $1 % cores)); }
pinned_time() {  # pinned_time CORE COMMAND...
  local pin="$1"
  shift
  (taskset -pc "$pin" "$BASHPID" >/dev/null && process_time "$@")
}
# The sides, as functions: the export with the row's arguments, ours and,
# with BASE_BUILD, the earlier build's; the peers.
export_args=()
ours() { "$build/cli/tessaly-export" "${export_args[@]}"; }
base() { "$BASE_BUILD/cli/tessaly-export" "${export_args[@]}"; }
# The sides' cores move on by one each round, so that a core another
# program keeps busy slows every side alike.
alternate() {  # alternate SIDE...: times go to $work/cost-SIDE
  local side i round
  for side in "$@"; do
    "$side" >/dev/null 2>&1 || { echo "compare.sh: $side failed (export: ${export_args[*]})" >&2 && exit 1; }
    : >"$work/cost-$side"
  done
  for round in $(seq "$cost_runs"); do
    i=0
    for side in "$@"; do
      pinned_time "$(core $(((i + round) % $#)))" "$side" >>"$work/cost-$side"
      i=$((i + 1))
    done
  done
}
export_sides=(ours)
[ -n "${BASE_BUILD:-}" ] && export_sides+=(base)
cost() { median <"$work/cost-$1"; }
# "tessaly-export X ms" and, with BASE_BUILD, the earlier build's time.
export_cost() {
  local text
  text="tessaly-export $(ms "$(cost ours)") ms"
  [ -n "${BASE_BUILD:-}" ] && text+=" (earlier build $(ms "$(cost base)") ms, $(ratio "$(cost ours)" "$(cost base)") x)"
  echo "$text"
}

# What a face costs of its own: the export of a picture of the face's size.
export_args=("$work/side216.jpg" "$work/cost.gif")
alternate "${export_sides[@]}"
face_ours=$(cost ours)
face_cost="face's own cost: $(export_cost), a 216 x 216 JPEG"

# The whole picture in the circle, against a decode at an eighth of its size;
# the target is 1.5 x that decode plus the face's own cost.
eighth_12() { djpeg -scale 1/8 "$work/photo.jpg"; }
eighth_1() { djpeg -scale 1/8 "$work/small.jpg"; }
whole_row() {  # whole_row LABEL PEER
  local target
  target=$(awk -v p="$(cost "$2")" -v f="$face_ours" 'BEGIN { printf "%.2f", (1.5 * p + f) / p }')
  echo "$1 $(export_cost), djpeg -scale 1/8 $(ms "$(cost "$2")") ms, ratio $(ratio "$(cost ours)" "$(cost "$2")")" \
    "(target $target: 1.5 x djpeg + the face's own)"
}
export_args=(--zoom -20 "$work/photo.jpg" "$work/cost.gif")
alternate "${export_sides[@]}" eighth_12
row_12=$(whole_row "12 MP whole (--zoom -20):" eighth_12)
export_args=(--zoom -20 "$work/small.jpg" "$work/cost.gif")
alternate "${export_sides[@]}" eighth_1
row_1=$(whole_row "1 MP whole (--zoom -20): " eighth_1)

# The 48 MP photo as it opens, framed at 3/64: the circle's square is the
# centre 4608 x 4608, every row of the picture, which djpeg decodes at an
# eighth (576 x 576); eight steps in, at factor 1, it is the 216 x 216 square
# of the export row further down. Either way the export reads all the scan data, so
# that damage anywhere is found: the floor is the Huffman decode of the whole
# stream, without the inverse DCT.
floor_48() { "$build/bench/tessaly-huffman-floor" "$work/large.jpg"; }
crop_48_framed() { djpeg -scale 1/8 -crop 576x576+212+87 "$work/large.jpg"; }
crop_48_square() { djpeg -crop "216x216+3892+2892" "$work/large.jpg"; }
floor_row() {  # floor_row LABEL CROP_PEER CROP_ARGUMENTS
  echo "$1 $(export_cost), Huffman floor $(ms "$(cost floor_48)") ms, ratio" \
    "$(ratio "$(cost ours)" "$(cost floor_48)") (target 1.2); djpeg $3 $(ms "$(cost "$2")") ms," \
    "ratio $(ratio "$(cost ours)" "$(cost "$2")")"
}
export_args=("$work/large.jpg" "$work/cost.gif")
alternate "${export_sides[@]}" floor_48 crop_48_framed
row_48_framed=$(floor_row "48 MP at zoom 0 (framed):" crop_48_framed "-scale 1/8 -crop 576x576+212+87")
export_args=(--zoom 8 "$work/large.jpg" "$work/cost.gif")
alternate "${export_sides[@]}" floor_48 crop_48_square
row_48_square=$(floor_row "48 MP at factor 1 (--zoom 8):" crop_48_square "-crop 216x216+3892+2892")

# The 1 MP photo as it opens, framed at 1/2: the circle's square is the
# centre 432 x 432, which djpeg decodes at a half (216 x 216).
crop_1() { djpeg -scale 1/2 -crop 216x216+180+108 "$work/small.jpg"; }
export_args=("$work/small.jpg" "$work/cost.gif")
alternate "${export_sides[@]}" crop_1
row_1_square="1 MP at zoom 0 (framed):   $(export_cost), djpeg -scale 1/2 -crop 216x216+180+108"
row_1_square+=" $(ms "$(cost crop_1)") ms,"
row_1_square+=" ratio $(ratio "$(cost ours)" "$(cost crop_1)") (target 2)"

# The start alone.
djpeg_300() { djpeg "$work/tiny.jpg"; }
core_start() { "$build/bench/tessaly-minimal-core"; }
export_args=(--version)
alternate "${export_sides[@]}" djpeg_300 core_start
row_start="start (--version):         $(export_cost), djpeg of a 300 x 300 JPEG $(ms "$(cost djpeg_300)") ms,"
row_start+=" ratio $(ratio "$(cost ours)" "$(cost djpeg_300)") (target 2); a minimal Qt Core program"
row_start+=" $(ms "$(cost core_start)") ms, ratio $(ratio "$(cost ours)" "$(cost core_start)") (target 2)"

echo "Cost rows: medians of $cost_runs runs each, sides alternating, each on a core of its own of" \
  "cores $(core 3) to $(core 0) in turn"
echo "load:$(uptime)"
printf '%s\n' "$face_cost" "$row_12" "$row_1" "$row_48_framed" "$row_48_square" "$row_1_square" "$row_start"
[ "${ROWS:-all}" = cost ] && exit 0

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
