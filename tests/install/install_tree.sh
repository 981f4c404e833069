#!/bin/bash
# install_tree.sh BUILD_DIR APP_ID VERSION HEIF...: installs the build into a
# fresh prefix, checks the tree holds exactly the expected files, that the
# desktop files agree with each other and with the icons, that the installed
# tessaly-export reads each HEIF file given, and that the installed tool
# starts and keeps running.
set -euo pipefail
build=$1 id=$2 version=$3
shift 3

prefix=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

share=share
expected=$(sort <<EOT
bin/tessaly
bin/tessaly-export
lib/tessaly/modules/tessaly-heif.so
$share/applications/$id.desktop
$share/bash-completion/completions/tessaly
$share/bash-completion/completions/tessaly-export
$share/doc/tessaly/changelog.gz
$share/doc/tessaly/copyright
$share/icons/hicolor/128x128/apps/$id.png
$share/icons/hicolor/256x256/apps/$id.png
$share/icons/hicolor/48x48/apps/$id.png
$share/icons/hicolor/64x64/apps/$id.png
$share/icons/hicolor/scalable/apps/$id.svg
$share/man/man1/tessaly-export.1.gz
$share/man/man1/tessaly.1.gz
$share/man/zh_CN/man1/tessaly-export.1.gz
$share/man/zh_CN/man1/tessaly.1.gz
$share/metainfo/$id.metainfo.xml
EOT
)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "the installed files differ from the expected ones (< expected, > installed)"
fi

for program in tessaly tessaly-export; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for side in 48 64 128 256; do
  png=$prefix/$share/icons/hicolor/${side}x$side/apps/$id.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$size" = "${side}x$side" ] || fail "$png is $size, not ${side}x$side"
done

entry=$prefix/$share/applications/$id.desktop
for line in "Name=Tessaly" "Icon=$id" "Exec=tessaly %f" "Categories=Graphics;RasterGraphics;" \
            "MimeType=image/bmp;image/jpeg;image/gif;image/png;image/webp;image/tiff;image/heif;image/heic;image/avif;"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
grep -q '^Name\[zh_CN\]=' "$entry" || fail "the desktop entry has no Chinese name"

metainfo=$prefix/$share/metainfo/$id.metainfo.xml
grep -qF "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# The long options a program's help lists, sorted, on one line.
long_options() { "$prefix/bin/$1" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort | paste -sd' '; }

# Each manual page reads without a warning from the formatter.
for page in "$prefix"/$share/man/man1/*.1.gz "$prefix"/$share/man/zh_CN/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# Each manual page describes every option its program's help lists.
for program in tessaly tessaly-export; do
  for option in $(long_options "$program"); do
    for page in "$prefix/$share/man/man1/$program.1.gz" "$prefix/$share/man/zh_CN/man1/$program.1.gz"; do
      zgrep -qF -- "${option//-/\\-}" "$page" || fail "$page does not describe $option"
    done
  done
done

# Completion offers the options each program's help lists, nothing after an
# option that takes a number, any file for the picture, then a GIF.
completions=$prefix/$share/bash-completion/completions
files=$(mktemp -d -p "$prefix")
touch "$files/photo.jpg" "$files/face.gif"
complete_words() {
  (
    PATH=$prefix/bin:$PATH
    script=$completions/$1
    cd "$files"
    set +u  # bash-completion reads variables it may not have
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    source "$script"
    COMP_WORDS=("${@:2}") COMP_CWORD=$(($# - 2)) COMP_LINE="${*:2}" COMP_POINT=${#COMP_LINE}
    "_${1//-/_}" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
  )
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  for check in "tessaly|-|$(long_options tessaly)" \
               "tessaly| |face.gif photo.jpg" \
               "tessaly-export|--|$(long_options tessaly-export)" \
               "tessaly-export|--zoom |" \
               "tessaly-export|--zoom 2 |face.gif photo.jpg" \
               "tessaly-export|--zoom 2 photo.jpg |face.gif"; do
    IFS='|' read -r program line expected <<<"$check"
    read -ra words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    actual=$(complete_words "$program" "$program" "${words[@]}")
    [ "$actual" = "$expected" ] || fail "completing '$program $line' gave '$actual', not '$expected'"
  done
fi

# The decoders that live in a module of their own, found where the install
# put it.
for picture in "$@"; do
  "$prefix/bin/tessaly-export" "$picture" "$prefix/face.gif" || fail "the installed tessaly-export did not read $picture"
done

# The installed tool, not the build's: it must find everything it needs on
# the system. Still running after two seconds means it got past start-up.
log=$prefix/tessaly.log
QT_QPA_PLATFORM=offscreen "$prefix/bin/tessaly" >"$log" 2>&1 &
pid=$!
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  pid=
  cat "$log"
  fail "the installed tessaly ended during start-up (exit status $status)"
fi
echo "installed tree complete; tessaly running after 2 s"
