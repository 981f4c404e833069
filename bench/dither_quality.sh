#!/usr/bin/env bash
# Prints how like the photo a dithered face looks against ImageMagick 6's
# Floyd-Steinberg remap onto the same 125 colours (see dither_quality.cpp for
# the measures), and how flat greys come out: real photographs from Debian's
# opencv-doc, of different kinds (a face, fruit, buildings, a footballer on
# grass, a butterfly on leaves, a squirrel, printed text, a street under an
# overcast sky, a night sky, towns from the air, fish, a rendered head, a
# graffiti wall, sweets, a toy chick, plants, rooms and desks). Installs
# opencv-doc and imagemagick when missing. Not part of test.sh; the photos
# are not copied into the repository.
# Usage, from anywhere:
#   bench/dither_quality.sh [BUILD_DIR]    a build with the benchmarks,
#                                          default build/dev (built here)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$source_dir/build/dev}"

source "$source_dir/cmake/setup.sh"
tessaly_install_missing opencv-doc imagemagick
if [ -z "${1:-}" ]; then
  cmake --preset dev -S "$source_dir" >/dev/null
  cmake --build "$build" --target tessaly-dither-quality >/dev/null
fi
# Debian's own binary, whatever else is called convert on the PATH.
im=$(command -v convert-im6.q16 || command -v convert)
data=$(dirname "$(dpkg -L opencv-doc | grep -m 1 '/examples/data/baboon.jpg$')")

photos=(baboon.jpg fruits.jpg building.jpg home.jpg messi5.jpg butterfly.jpg squirrel_cls.jpg imageTextN.png
  leuvenA.jpg starry_night.jpg aero1.jpg aero3.jpg HappyFish.jpg apple.jpg orange.jpg board.jpg
  Blender_Suzanne1.jpg ela_original.jpg graf1.png left.jpg pic1.png pic3.png rubberwhale1.png smarties.png
  chicky_512.png aloeL.jpg stuff.jpg)
"$build/bench/tessaly-dither-quality" --convert "$im" ${TESSALY_DITHER_KEEP:+--keep "$TESSALY_DITHER_KEEP"} "${photos[@]/#/$data/}"
