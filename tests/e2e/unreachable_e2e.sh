#!/usr/bin/env bash
# End-to-end: the category's folder goes away (a USB stick pulled, a share dropping out) while the
# window holds unsaved notes. The next keystroke is refused with a clear message and nothing is
# reloaded or dropped; once the folder is back, typing goes on and every word reaches the file.
# Usage: unreachable_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
category="$folder/New Quillory Category.qlw"

"$quillory" & pid=$!
finish_welcome $pid
win=$(wait_window $pid " - Quillory Editor") || fail "no main window"
read -r x y w h < <(window_geometry "$win")
click_in "$win" $((w / 4)) $((h * 2 / 5)) # inside the first field
sleep 0.3
xdotool type --delay 20 "before unplugging"
sleep 0.3

mv "$folder" "$folder.away"
xdotool type --delay 20 "x"
wait_window $pid "Error" > /dev/null || fail "no message while the folder is away"
sleep 0.3
import -window root "$out/unreachable_message.png"
key_in_window $pid "Error" Return
sleep 0.3
[[ ! -e "$folder" ]] || fail "the program recreated the folder while it was away"
title=$(xdotool getwindowname "$win")
[[ "$title" == "*"* ]] || fail "the unsaved mark is gone: $title"

mv "$folder.away" "$folder"
click_in "$win" $((w / 4)) $((h * 2 / 5))
xdotool key End
xdotool type --delay 20 " and after"
sleep 0.3
import -window root "$out/unreachable_back.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
text=$("$cli" dump "$category" | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"][0]["fields"][0]["text"])')
[[ "$text" == *"before unplugging"* ]] || fail "the words typed before are lost: $text"
[[ "$text" == *"and after"* ]] || fail "the words typed after are lost: $text"
echo "unreachable e2e passed"
