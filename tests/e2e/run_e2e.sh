#!/usr/bin/env bash
# Drives Tessaly on a real X server (Xvfb, under openbox) as a person would:
# opens a photo through the open dialog, zooms in twice, drags the picture,
# nudges it with the arrow keys, saves through the save dialog under the
# Chinese name it suggests in the photo's folder, answers the completion
# message (minimised, it comes back), drags the window by its title icon, its
# title text and the bare band, slowly and quickly, checking that it stays
# where it was dropped, and closes it. Then checks the file with giflib,
# compares it byte for byte with tessaly-export given the same steps (and
# --dither: the window dithers from its first start) and
# with the circle in a screenshot, and checks in screenshots that the
# desktop shows through the window's rounded corners and its right and
# bottom strips.
#
#   run_e2e.sh TESSALY TESSALY_EXPORT E2E_CHECK PHOTO
set -euo pipefail
tessaly=$(realpath "$1") export_tool=$(realpath "$2") check=$(realpath "$3") photo=$(realpath "$4")

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "e2e: $*" >&2
    # Set E2E_KEEP to a folder to keep the screen as it was.
    [ -n "${E2E_KEEP:-}" ] && import -window root "$E2E_KEEP/failure.png" && cp "$work"/*.png "$E2E_KEEP/" 2>/dev/null
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
    done
    exit 1
}
# wait_for COMMAND...: true once COMMAND succeeds, within about 10 s.
wait_for() {
    local i
    for i in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# What the user does, and what tessaly-export is told for the same steps.
zoom_steps=2
drag_x=30 drag_y=-18     # whole pixels, one drag
nudge_x=3 nudge_y=-1     # arrow-key presses: Right x3, Up x1
# The save dialog suggests the opened picture's name with -表盘.gif, beside
# it: no Chinese is typed, which xdotool drops on a busy machine.
face_name="e2e_photo-表盘.gif"
desktop_rgb=(0 128 255)

# --- The X server, its desktop colour and the window manager.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/out"
cp "$photo" "$work/out/e2e_photo.jpg"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

"$check" desktop "$work/desktop.png" "${desktop_rgb[@]}"
# ImageMagick's display sets the root window's picture and leaves.
timeout 10 display -window root "$work/desktop.png" 2>"$work/display.log" || true

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for wm_running || fail "openbox did not start"

screenshot() { import -window root "$1"; }
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
# drag_by X Y DX DY: a left-button drag in small steps, as a hand moves.
# drag_steps and drag_delay (6, 0.05 s) set how many moves and the pause
# after each.
drag_by() {
    local i steps=${drag_steps:-6}
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.1
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove $(($1 + $3 * i / steps)) $(($2 + $4 * i / steps))
        sleep "${drag_delay:-0.05}"
    done
    xdotool mouseup 1
    sleep 0.3
}
active_name() { xdotool getwindowname "$(xdotool getactivewindow)"; }
active_is() { [ "$(active_name)" = "$1" ]; }
window_gone() { ! xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" >/dev/null; }

# --- Tessaly.
"$tessaly" >"$work/tessaly.log" 2>&1 &
app=$!
pids+=($app)
find_main() { main=$(xdotool search --all --onlyvisible --pid "$app" --name '^Tessaly' | head -n 1) && [ -n "$main" ]; }
wait_for find_main || fail "the main window did not appear"
geometry() { eval "$(xdotool getwindowgeometry --shell "$main")"; }
geometry
[ "$X,$Y,$WIDTH,$HEIGHT" = "141,146,502,502" ] || fail "main window at $X,$Y size ${WIDTH}x$HEIGHT, not 141,146 502x502"
sleep 0.5
screenshot "$work/start.png"
"$check" skin "$work/start.png" "$X" "$Y" "${desktop_rgb[@]}" || fail "the window's shape at start"

# Open: the open tool, then the path typed into the dialog's name box.
click_at $((X + 17)) $((Y + 45))
wait_for active_is "载入图片文件" || fail "no open dialog (active: $(active_name))"
sleep 0.5
xdotool type --delay 30 "$work/out/e2e_photo.jpg"
xdotool key Return
wait_for window_gone "载入图片文件" || fail "the open dialog did not close"
# The picture is read on a thread of its own and the tools wait for it: give
# it time on a loaded machine.
sleep 1

# Zoom in twice, drag the picture by the circle's centre, nudge it.
for ((i = 0; i < zoom_steps; i++)); do click_at $((X + 97)) $((Y + 45)); done
drag_by $((X + 250)) $((Y + 280)) "$drag_x" "$drag_y"
xdotool key --delay 100 Right Right Right Up
sleep 0.3

# Save: the save tool, then the name the dialog suggests.
click_at $((X + 49)) $((Y + 45))
wait_for active_is "保存为 Quorvane-时钟背景图片格式" || fail "no save dialog (active: $(active_name))"
sleep 0.5
xdotool key Return
wait_for active_is "已完成" || fail "no completion message (active: $(active_name))"
sleep 0.3
# Openbox offers to minimise it; the modal message comes straight back.
notice=$(xdotool getactivewindow)
xdotool windowminimize "$notice"
sleep 0.5
notice_shown() { xwininfo -id "$notice" | grep -q IsViewable; }
wait_for notice_shown || fail "the completion message stayed minimised"
xdotool windowactivate --sync "$notice"
xdotool key Return
wait_for window_gone "已完成" || fail "the completion message did not close"

face="$work/out/$face_name"
[ -f "$face" ] || fail "no file $face; the folder holds: $(ls -A "$work/out")"
"$check" face "$face" || fail "the saved face"
"$export_tool" --dither --zoom "$zoom_steps" --move "$drag_x,$drag_y" --nudge "$nudge_x,$nudge_y" "$photo" "$work/expected.gif" ||
    fail "tessaly-export failed"
cmp "$face" "$work/expected.gif" || fail "the window's file differs from tessaly-export's"
# The circle showed that face, pixel for pixel.
sleep 0.3
screenshot "$work/saved.png"
"$check" circle "$work/saved.png" "$X" "$Y" "$face" || fail "the circle does not show the saved face"

# Drag the window by its title: it follows, and keeps its shape.
to="$((X + 100)),$((Y + 50))"
drag_by $((X + 250)) $((Y + 15)) 100 50
moved() { geometry; [ "$X,$Y" = "$to" ]; }
wait_for moved || fail "dragging the title moved the window to $X,$Y, not $to"
screenshot "$work/moved.png"
"$check" skin "$work/moved.png" "$X" "$Y" "${desktop_rgb[@]}" || fail "the window's shape after the move"

# Each title handle, dragged slowly and quickly: after the release the window
# stays where it was dropped while the pointer moves on with no button held.
# A press on the bare band starts the move at once; the icon and the text
# start it at the first movement, so that step is not carried. Where quick
# movements may arrive merged, only the stay is checked. Drags go back and
# forth so the window stays on the screen.
title_handles=("icon 20 17 0" "text 60 15 0" "band 250 15 1")
drag_speeds=("slow 6 0.05" "fast 3 0")
sign=-1
for handle in "${title_handles[@]}"; do
    read -r handle_name hx hy on_press <<<"$handle"
    for speed in "${drag_speeds[@]}"; do
        read -r speed_name steps delay <<<"$speed"
        dx=$((60 * sign)) dy=$((40 * sign))
        lag_x=0 lag_y=0
        [ "$on_press" = 1 ] || lag_x=$((dx / steps)) lag_y=$((dy / steps))
        to="$((X + dx - lag_x)),$((Y + dy - lag_y))"
        drag_steps="$steps" drag_delay="$delay" drag_by $((X + hx)) $((Y + hy)) "$dx" "$dy"
        case "$on_press,$speed_name" in
            0,fast) geometry ;;
            *) wait_for moved || fail "a $speed_name drag on the title $handle_name moved the window to $X,$Y, not $to" ;;
        esac
        dropped="$X,$Y"
        xdotool mousemove_relative -- 90 70 mousemove_relative -- -150 40 mousemove_relative -- 40 -90
        sleep 0.3
        geometry
        [ "$X,$Y" = "$dropped" ] ||
            fail "after a $speed_name drag on the title $handle_name the window followed the pointer to $X,$Y from $dropped"
        sign=$((-sign))
    done
done

# The keyboard reaches the tools: seven Tabs from the workspace, which has
# kept the focus, reach the help tool, and Space presses it.
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab space
wait_for active_is "关于..." || fail "Tab and Space did not press the help tool (active: $(active_name))"
xdotool key Escape
wait_for window_gone "关于..." || fail "Escape did not close the About box"

# The close button ends the program.
click_at $((X + 474)) $((Y + 15))
app_ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for app_ended || fail "the close button did not end the program"
wait "$app" || fail "tessaly exited with status $?"
echo "e2e: all steps passed"
