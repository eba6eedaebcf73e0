#!/usr/bin/env bash
# End-to-end: formatting with the keys and typing with other keyboard layouts. A word typed into
# the first field is made bold with Ctrl+B and red with Ctrl+R, Ctrl+S saves; after a restart the
# word is still bold and red in the category file. With a German layout "ä" is typed on its own
# key and "é" with the dead acute key; both arrive in the field and in the file.
# Usage: editing_keys_e2e.sh QUILLORY XCLOSE OUTDIR [QUILLORY_CLI]  (runs itself under its own Xvfb)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=${4:-$(dirname "$quillory")/quillory-cli}
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"

field_text() {
  "$cli" dump "$category" | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"][0]["fields"][0]["text"])'
}

# The first field's RTF as the category file holds it.
field_rtf() {
  python3 - "$category" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().decode('latin-1')
start = data.find('{\\rtf')
print(data[start:start + 4000] if start >= 0 else '')
PY
}

first_run_and_exit

# 1. Type, select the last word with Ctrl+Shift+Left, Ctrl+B, Ctrl+R, save with Ctrl+S.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window"
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" $((ww / 4)) $((wh * 2 / 5))
sleep 0.3
xdotool type --delay 30 "Plain words and important"
xdotool key ctrl+shift+Left
sleep 0.2
xdotool key ctrl+b
xdotool key ctrl+r
xdotool key End
sleep 0.2
# The element menu of the field (right click), with its colour submenu; ESC closes it.
read -r wx wy ww wh < <(window_geometry "$win")
xdotool mousemove $((wx + ww / 4)) $((wy + wh / 3)) click 3
sleep 0.5
xdotool key c
sleep 0.5
import -window root "$out/editing_keys_menu.png"
xdotool key Escape Escape
sleep 0.3
xdotool key ctrl+s
sleep 0.5
import -window root "$out/editing_keys_formatted.png"
title=$(xdotool getwindowname "$win")
[[ "$title" != \** ]] || fail "Ctrl+S did not save: the title is still '$title'"
rtf=$(field_rtf)
echo "$rtf" > "$out/editing_keys_saved.rtf"
[[ "$(field_text)" == "Plain words and important" ]] || fail "the field holds '$(field_text)'"
"$xclose" "$win"
wait_exit $pid || fail "the program did not end"

# 2. Start again: the word is still bold and red in the file, and on screen.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window after the restart"
sleep 0.5
import -window root "$out/editing_keys_restarted.png"
rtf=$(field_rtf)
python3 - "$rtf" <<'PY' || fail "the word is not bold and red in the file"
import re, sys
rtf = sys.argv[1]
table = re.search(r'\\colortbl\s*;?((?:[^{}]*?;)*)', rtf)
colors = [c.strip() for c in (table.group(1) if table else '').split(';')]
red = [i + 1 for i, c in enumerate(c for c in colors if c) if c.replace(' ', '') == r'\red255\green0\blue0']
# The word follows a bold switch and a switch to the red entry of the colour table.
m = re.search(r'((?:\\[a-z]+-?\d*\s?)+)important', rtf)
assert m, 'the word is not in the field'
codes = m.group(1)
assert re.search(r'\\b(?![a-z])(?!0)', codes), 'not bold: ' + codes
assert red and re.search(r'\\cf(%s)(?!\d)' % '|'.join(map(str, red)), codes), 'not red: ' + codes + ' ' + str(colors)
plain = re.search(r'((?:\\[a-z]+-?\d*\s?)+)Plain', rtf)
assert plain is None or not re.search(r'\\b(?![a-z])(?!0)', plain.group(1)), 'the plain words became bold'
print('bold and red:', codes)
PY

# 3. Other layouts. German: "ä" on its own key, "é" with the dead acute key and e, "@" and "€"
#    with AltGr (AltGr+Q and AltGr+E).
setxkbmap -layout de || fail "setxkbmap de failed"
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" $((ww / 4)) $((wh * 2 / 5))
sleep 0.3
xdotool key ctrl+End
xdotool key space adiaeresis space dead_acute e space ISO_Level3_Shift+q ISO_Level3_Shift+e
sleep 0.3
# French: "é" on its own key, "€" with AltGr+E; US International: "ú" from the dead acute and u.
setxkbmap -layout fr || fail "setxkbmap fr failed"
xdotool key space eacute ISO_Level3_Shift+e
setxkbmap -layout us -variant intl || fail "setxkbmap us intl failed"
xdotool key space dead_acute u
sleep 0.3
setxkbmap -layout us
xdotool key ctrl+s
sleep 0.5
import -window root "$out/editing_keys_layout.png"
text=$(field_text)
echo "field text: $text"
[[ "$text" == "Plain words and important ä é @€ é€ ú" ]] || fail "the layouts typed '$text'"
"$xclose" "$win"
wait_exit $pid || fail "the program did not end after the layout test"
echo "editing keys e2e passed"
