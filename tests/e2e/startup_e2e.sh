#!/usr/bin/env bash
# End-to-end: the real program under Xvfb shows its main window within 5 seconds, takes typed
# text, stays in place when its background is clicked and moves when it is dragged, and exits
# with code 0 both when its window is closed and on SIGTERM.
# Usage: startup_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4

# 0. The first start asks where notes live; take the default.
"$quillory" & pid=$!
finish_welcome $pid
wait_window $pid " - Quillory Editor" > /dev/null
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after the first run: $code"

# 1. Start, type into the page, close the window.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor")
echo "window: $(xdotool getwindowname "$win")"
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" $((ww / 4)) $((wh * 2 / 5)) # inside the first field
sleep 0.3
xdotool type --delay 20 "Hello from xdotool"
sleep 0.5
title=$(xdotool getwindowname "$win")
[[ "$title" == "*"* ]] || fail "typing did not mark the category as changed: $title"
import -window root "$out/startup.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after closing the window: $code"
"$cli" dump "$HOME/Documents/Quillory Editor/New Quillory Category.qlw" | grep -q "Hello from xdotool" \
  || fail "the typed note was not saved"

# 2. Start again. A click on the window's background (press and release at once, as a
# touchpad tap) leaves the window where it is, also when the pointer then moves on; a drag
# with the button held moves it. Then SIGTERM.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor")
sleep 0.5
read -r wx wy ww wh < <(window_geometry "$win")
bx=$((wx + ww * 3 / 5)) by=$((wy + 15)) # the icon bar between the history box and the search box
xdotool mousemove $bx $by click 1
sleep 0.3
xdotool mousemove $((bx + 150)) $((by + 200))
sleep 0.3
xdotool mousemove $((bx - 100)) $((by + 300))
sleep 0.5
read -r x y w h < <(window_geometry "$win")
[[ "$x $y" == "$wx $wy" ]] || fail "a click on the background moved the window from $wx,$wy to $x,$y"
xdotool mousemove $bx $by mousedown 1
sleep 0.2
for step in 10 20 40 60 80; do xdotool mousemove $((bx + step)) $((by + step)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
read -r x y w h < <(window_geometry "$win")
[[ "$x $y" != "$wx $wy" ]] || fail "dragging the background did not move the window"
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after SIGTERM: $code"
echo "startup e2e passed"
