#!/usr/bin/env bash
# End-to-end: the real program under Xvfb shows its main window within 5 seconds, takes typed
# text, and exits with code 0 both when its window is closed and on SIGTERM.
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

# 2. Start again and send SIGTERM.
"$quillory" & pid=$!
wait_window $pid " - Quillory Editor" > /dev/null
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after SIGTERM: $code"
echo "startup e2e passed"
