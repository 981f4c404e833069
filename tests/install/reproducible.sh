#!/bin/bash
# reproducible.sh SOURCE_DIR: builds the programs and the .deb twice, as a
# packager would (optimised with debug data, stripped into the package; no
# tests, no benchmarks), from two copies of the sources in folders of
# different names and depths whose files have different times, with no
# SOURCE_DATE_EPOCH given; both builds must give the same bytes.
set -euo pipefail
source_dir=$1
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian: dpkg-dev)"
    exit 77
  fi
done
unset SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

trees=("$work/a/tessaly" "$work/second-place/deeper/tessaly-src")
for tree in "${trees[@]}"; do
  mkdir -p "$tree"
  tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
done
find "${trees[1]}" -exec touch -h -d '2001-02-03 04:05:06' {} +

for tree in "${trees[@]}"; do
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DTESSALY_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure $tree"; }
  cmake --build "$tree/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build $tree"; }
  cpack --config "$tree/build/CPackConfig.cmake" -B "$tree/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack $tree"; }
done

for file in build/app/tessaly build/cli/tessaly-export build/lib/tessaly/modules/tessaly-heif.so package/tessaly_*.deb; do
  one=$(echo "${trees[0]}"/$file) other=$(echo "${trees[1]}"/$file)
  cmp "$one" "$other" || fail "$file differs between the two builds"
done
echo "programs and package byte for byte the same: $(sha256sum "${trees[0]}"/package/tessaly_*.deb | cut -c1-16)"
