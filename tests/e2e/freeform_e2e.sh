#!/usr/bin/env bash
# End-to-end: freeform editing as a user does it. The pages menu opens freeform mode; the right
# edge of the first field is dragged to the left and the field's body to the right; OK; closing
# the window saves. The next start at another window size shows the page as FREEFORM, and
# `quillory-cli dump` lists the new rectangles. Then a field with text is deleted and freeform
# mode cancelled: Ctrl+S saves the field with its text.
# Usage: freeform_e2e.sh QUILLORY XCLOSE OUTDIR [QUILLORY_CLI]  (runs itself under its own Xvfb)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=${4:-$(dirname "$quillory")/quillory-cli}
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"

# x positions of pure black pixels on row $2 of the window $1's screenshot, as "start-end" runs.
black_runs() {
  local shot="$out/freeform_row.png" x y w h
  read -r x y w h < <(window_geometry "$1")
  import -window root -crop "${w}x1+${x}+$((y + $2))" "$shot"
  convert "$shot" txt:- | awk -F'[,:]' '/#000000/ {print $1}' | awk '
    NR == 1 {s = $1; p = $1; next}
    $1 == p + 1 {p = $1; next}
    {print s "-" p; s = $1; p = $1}
    END {if (NR) print s "-" p}'
}

first_run_and_exit

# 1. Type into the first field, open freeform mode from the pages menu.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window"
read -r wx wy ww wh < <(window_geometry "$win")
row=$((wh * 2 / 5))
click_in "$win" $((ww / 4)) $row
sleep 0.3
xdotool type --delay 20 "Freeform note"
sleep 0.3
import -window root "$out/freeform_before.png"
# The pages menu is the tab strip's popup menu; F picks "&Freeform Design".
read -r wx wy ww wh < <(window_geometry "$win")
xdotool mousemove $((wx + 85)) $((wy + wh - 32)) click 3
sleep 0.5
xdotool key f
sleep 0.5
import -window root "$out/freeform_mode.png"
runs=$(black_runs "$win" $row)
echo "handle frames on row $row: $runs"
[[ -n "$runs" ]] || fail "freeform mode shows no handles"
left_frame=$(echo "$runs" | sed -n 1p)
right_frame=$(echo "$runs" | sed -n 2p)
right_edge=${right_frame%-*}
[[ -n "$right_edge" ]] || fail "no right edge of the first field's handle"

# Mouse drags in screen coordinates: press at $1 $2, move by $3 $4 in ten steps, release.
drag_by() {
  local x=$1 y=$2 i
  xdotool mousemove "$x" "$y" mousedown 1
  sleep 0.1
  for ((i = 1; i <= 10; i++)); do
    xdotool mousemove $((x + $3 * i / 10)) $((y + $4 * i / 10))
    sleep 0.03
  done
  xdotool mouseup 1
  sleep 0.2
}

# 2. The right edge 200 pixels to the left, then the body 100 pixels to the right.
drag_by $((wx + right_edge + 2)) $((wy + row)) -200 0
drag_by $((wx + 150)) $((wy + row)) 100 0
runs_after=$(black_runs "$win" $row)
echo "after dragging: $runs_after"
import -window root "$out/freeform_dragged.png"
[[ "$runs_after" != "$runs" ]] || fail "dragging changed nothing"

# 3. OK (Enter), then close the window: the category is saved.
xdotool key Return
sleep 0.3
"$xclose" "$win"
wait_exit $pid || fail "the program did not end after closing its window"
dump=$("$cli" dump "$category") || fail "quillory-cli dump failed"
echo "$dump" > "$out/freeform_dump.json"
read -r design left1 width1 left3 < <(echo "$dump" | python3 -c '
import json, sys
p = json.load(sys.stdin)["pages"][0]
f = p["fields"]
print(p["design"], f[0]["rect"]["left"], f[0]["rect"]["width"], f[2]["rect"]["left"])')
[[ "$design" == FREEFORM ]] || fail "the page was saved as $design"
# The first field was made narrower and moved right; the third stayed at the left.
(( left1 > left3 + 500 )) || fail "the first field did not move right: left $left1"
(( width1 < 4000 )) || fail "the first field did not get narrower: width $width1"

# 4. Start again at another window size: the same arrangement, scaled.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window after the restart"
xdotool windowsize "$win" 900 600
sleep 1
import -window root "$out/freeform_restarted.png"
read -r wx wy ww wh < <(window_geometry "$win")
(( ww == 900 )) || fail "the window did not take the new size: $ww x $wh"
"$xclose" "$win"
wait_exit $pid || fail "the program did not end after the restart"
"$cli" dump "$category" | grep -q '"design": "FREEFORM"' || fail "the page is no longer FREEFORM after the restart"

# 5. A deleted field comes back with its text when freeform mode is cancelled: text in the
#    upper right field (field 2), F5, a press on its handle (which lies under the field), Del,
#    Yes to the question, Cancel, Ctrl+S. The saved file holds the text.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window for the deletion"
place_window "$win" 40 40 1152 720
read -r wx wy ww wh < <(window_geometry "$win")
row=$((wh * 2 / 5))
click_in "$win" $((ww * 3 / 4)) $row
sleep 0.3
xdotool type --delay 20 "Keep this note"
sleep 0.3
runs_normal=$(black_runs "$win" $row)
xdotool key F5
sleep 0.5
runs_mode=$(black_runs "$win" $row)
[[ -n "$runs_mode" && "$runs_mode" != "$runs_normal" ]] || fail "F5 did not open freeform mode"
click_in "$win" $((ww * 3 / 4)) $row
sleep 0.3
xdotool key Delete
key_in_window $pid "Confirm" Return
wait_window_gone $pid "Confirm" || fail "the question did not go away"
sleep 0.3
import -window root "$out/freeform_deleted.png"
[[ "$(black_runs "$win" $row)" != "$runs_mode" ]] || fail "the field was not deleted"
# Cancel: the right button of the panel (140 x 50, its right edge 15 pixels inside the window).
click_in "$win" $((ww - 85)) 65
sleep 0.5
import -window root "$out/freeform_cancelled.png"
[[ "$(black_runs "$win" $row)" == "$runs_normal" ]] || fail "Cancel did not end freeform mode"
save_with_keys
text2=$("$cli" dump "$category" | python3 -c '
import json, sys
print(json.load(sys.stdin)["pages"][0]["fields"][1]["text"].strip())')
[[ "$text2" == "Keep this note" ]] || fail "the saved field 2 holds \"$text2\", not the text deleted and brought back"
"$xclose" "$win"
wait_exit $pid || fail "the program did not end after the deletion"
echo "freeform e2e passed"
