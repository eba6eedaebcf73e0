#!/usr/bin/env bash
# End-to-end: a folder of three categories and a Syncthing conflict copy of the first. The bar
# above the pages names the copy at load; "Find in all categories" (from the history box's
# context menu) finds a word on the second page of the third category; a second Enter in its box
# opens the first hit with the word selected (typing replaces it), and Back returns to the first.
# Usage: find_all_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
fixture="$(dirname "$0")/../data/storage/two_pages.qlw"

"$quillory" & pid=$!
finish_welcome $pid
wait_window $pid " - Quillory Editor" > /dev/null || fail "no main window at the first start"
kill -TERM $pid
wait_exit $pid || fail "the first start did not end"

sed 's/Buy milk/Alpha milk/' "$fixture" > "$folder/Alpha.qlw"
sed 's/Buy milk/Beta milk/' "$fixture" > "$folder/Beta.qlw"
sed 's/Buy milk/Gamma milk/; s/Free note/Free walnut note/' "$fixture" > "$folder/Gamma.qlw"
cp "$folder/Alpha.qlw" "$folder/Alpha.sync-conflict-20240131-142233-ABCDEF1.qlw"

"$quillory" "$folder/Alpha.qlw" & pid=$!
win=$(wait_window $pid "Alpha.qlw - Quillory Editor") || fail "no main window on Alpha"
sleep 1
history_box=(270 13) back=(83 16)

# The conflict bar lies right below the icon bar, in its own colour (255,243,205).
bar_colour() {
  local x y w h
  read -r x y w h < <(window_geometry "$win")
  import -window root -depth 8 -crop "1x1+$((x + w * 85 / 100))+$((y + 45))" txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1
}
import -window root "$out/find_all_conflict_bar.png"
[[ "$(bar_colour)" == "#FFF3CD" ]] || fail "no conflict bar at load (colour $(bar_colour))"

# Find in all categories, from the history box's context menu.
read -r wx wy ww wh < <(window_geometry "$win")
xdotool mousemove $((wx + history_box[0])) $((wy + history_box[1])) click 3
sleep 0.5
xdotool key f
dialog=$(wait_window $pid "Find in all categories") || fail "no Find in all categories window"
sleep 0.3
xdotool type --delay 5 "WALNUT"
xdotool key Return
sleep 1.5
import -window root "$out/find_all_results.png"
# The first hit is selected; Enter again, with the text unchanged, opens it.
xdotool key Return
expect_title "Gamma.qlw"
sleep 0.5
import -window root "$out/find_all_opened.png"
xdotool type --delay 20 "pecan"
sleep 0.3

click_in "$win" "${back[@]}"
expect_title "Alpha.qlw"
sleep 0.8
import -window root "$out/find_all_back.png"
[[ "$(bar_colour)" == "#FFF3CD" ]] || fail "no conflict bar after Back"
for id in $(xdotool search --onlyvisible --pid $pid --name "." 2>/dev/null || true); do
  [[ "$(xdotool getwindowname "$id")" != "Error" ]] || fail "an error message was shown"
done

"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
"$cli" dump "$folder/Gamma.qlw" | grep -q "Free pecan note" || fail "the found word was not selected in Gamma"
"$cli" dump "$folder/Alpha.qlw" | grep -q "Alpha milk" || fail "Alpha lost its note"
[[ -f "$folder/Alpha.sync-conflict-20240131-142233-ABCDEF1.qlw" ]] || fail "the conflict copy is gone"
echo "find_all e2e passed"
