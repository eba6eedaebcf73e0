#!/usr/bin/env bash
# End-to-end: a working session comes back after an exit. Two categories are opened through the
# history box, the second page of the second one is selected, the font is changed, the window
# is moved and sized, and a note is typed. Minimizing through the window manager hides the
# window and saves the note; activating it brings it back. After an exit the next start shows
# the same window place and size, category and page (the window looks the same), the font is
# still the chosen one, and Back returns to the first category (the history box kept its
# entries).
# Usage: restore_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
settings="$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml"
fixture="$(dirname "$0")/../data/storage/two_pages.qlw"

first_run_and_exit
sed 's/Buy milk/Alpha milk/' "$fixture" > "$folder/Alpha.qlw"
sed 's/Buy milk/Beta milk/' "$fixture" > "$folder/Beta.qlw"

"$quillory" "$folder/Alpha.qlw" & pid=$!
win=$(wait_window $pid "Alpha.qlw - Quillory Editor") || fail "no main window"
sleep 0.5

# 1. Beta through the history box, its second page ("Board"), the font "Courier New" from the
#    symbol menu (Configuration, Font, second entry), a new place and size.
click_in "$win" 270 13
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 5 "$folder/Beta.qlw"
xdotool key Return
expect_title "Beta.qlw"
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" 157 $((wh - 24))
sleep 0.3
xdotool mousemove $((wx + ww - 140)) $((wy + 4)) click 3
sleep 0.5
xdotool key c
sleep 0.3
xdotool key f
sleep 0.3
xdotool key Down Return
sleep 0.5
place_window "$win" 60 50 1000 650

# 2. A note at the end of the freeform page's first field (1% from the left, 2% from the top).
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" $((ww / 5)) 160
sleep 0.3
xdotool key ctrl+End
xdotool type --delay 20 " kept"
wait_changed_mark "$win"

# 3. Minimized, the window is hidden and the note saved; activated, it is back.
minimize_and_restore $pid "$win"
wait_changed_mark "$win" clean
"$cli" dump "$folder/Beta.qlw" | grep -q '"Free note kept"' || fail "minimizing did not save the note"
sleep 0.5
read -r x y w h < <(window_geometry "$win")
placed="$x $y $w $h"
import -window root -crop "${w}x${h}+${x}+${y}" "$out/restore_before.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
grep -q '<userFontMain> *= "Courier New"' "$settings" || fail "the font is not in the settings: $(grep userFontMain "$settings")"

# 4. The next start: the same place, size, category, page and font; Back goes to Alpha.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no main window after the restart"
expect_title "Beta.qlw"
sleep 1
read -r x y w h < <(window_geometry "$win")
[[ "$x $y $w $h" == "$placed" ]] || fail "the window came back at $x $y $w $h instead of $placed"
import -window root -crop "${w}x${h}+${x}+${y}" "$out/restore_after.png"
# The same page, fields, fonts and colours, pixel for pixel, but for the blinking caret, which
# may stand elsewhere after the restart (two lines of at most 20 pixels).
differ=$(compare -metric AE "$out/restore_before.png" "$out/restore_after.png" "$out/restore_difference.png" 2>&1 || true)
echo "pixels that differ after the restart: $differ"
[[ "$differ" =~ ^[0-9]+$ ]] && ((differ <= 40)) \
  || fail "the window looks different after the restart ($differ pixels, see restore_difference.png)"
click_in "$win" 83 16
expect_title "Alpha.qlw"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code after the restart"
# Going back changed the settings, so they were written again from what the start had read.
grep -q '<userFontMain> *= "Courier New"' "$settings" || fail "the font was not restored: $(grep userFontMain "$settings")"
"$cli" dump "$folder/Beta.qlw" | python3 -c '
import json, sys
pages = json.load(sys.stdin)["pages"]
assert pages[1]["fields"][0]["text"] == "Free note kept", pages[1]["fields"][0]
assert pages[0]["fields"][0]["text"] == "Beta milk\nbold end", pages[0]["fields"][0]
' || fail "Beta.qlw does not hold the note where it was typed"
echo "restore e2e passed"
