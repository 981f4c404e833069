#!/bin/bash
# debian_package.sh BUILD_DIR VERSION PHOTO HEIF...: makes the .deb and checks
# its version, its dependencies, its contents and what lintian says of it,
# then unpacks it into a throwaway root and runs the programs found there,
# tessaly-export on each HEIF file given too.
set -euo pipefail
build=$1 version=$2 photo=$3
shift 3
here=$(dirname "$0")
for tool in dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian: dpkg-dev, lintian)"
    exit 77
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/tessaly_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tessaly_*.deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = tessaly ] || fail "the package is not named tessaly"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libc6 libjpeg62-turbo libpng16-16 libwebp7 libtiff6 libheif1 liblcms2-2; do
  [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
# What no binary links: the font, Qt's Chinese texts.
for package in "fonts-wqy-microhei | fonts-noto-cjk" qt6-translations-l10n; do
  [[ ", $depends," == *", $package,"* ]] || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tessaly ./usr/bin/tessaly-export ./usr/lib/tessaly/modules/tessaly-heif.so ./usr/share/applications/ ./usr/share/metainfo/ \
            ./usr/share/doc/tessaly/copyright ./usr/share/doc/tessaly/changelog.gz; do
  grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
done

# No error, warning or pedantic remark; information is shown, and judged only
# for the hardening an optimised build has.
lintian --pedantic --display-info --fail-on error,warning,pedantic "$deb" | tee "$out/lintian.log" || fail "lintian"
if grep -qE '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" &&
   grep -q ' hardening-' "$out/lintian.log"; then
  fail "the programs of an optimised build are not hardened"
fi

# The programs as installed, with no display: both answer, and behave on the
# command line as the table says.
root=$out/root
dpkg -x "$deb" "$root"
for program in tessaly tessaly-export; do
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) ||
    fail "the installed $program --version failed"
  [ "$answer" = "$program $version" ] || fail "the installed $program says '$answer'"
done
"$here/command_lines.sh" "$root/usr/bin/tessaly" "$root/usr/bin/tessaly-export" "$version" "$photo" ||
  fail "the installed programs' command lines"
for picture in "$@"; do
  "$root/usr/bin/tessaly-export" "$picture" "$out/face.gif" || fail "the installed tessaly-export did not read $picture"
done
echo "$(basename "$deb"): Depends: $depends; Recommends: $(dpkg-deb -f "$deb" Recommends)"
