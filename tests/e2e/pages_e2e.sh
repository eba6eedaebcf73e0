#!/usr/bin/env bash
# End-to-end: pages as a user handles them. Two pages are inserted (the new-page button and
# Ctrl+T), each gets a line of text and a name through the tab's in-place editor (double click);
# pages are moved with Alt+Ctrl+Right and by dragging a tab, and one is deleted with Ctrl+W,
# which asks first because the page holds text. `quillory-cli dump` shows the pages that are
# left, with their captions, their order and their texts.
# Usage: pages_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"

first_run_and_exit
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no main window"
read -r wx wy ww wh < <(window_geometry "$win")
tab_y=$((wh - 24))

# Tabs named "-" are 72 pixels wide, the first one starts 49 pixels from the window's left.
unnamed_tab_x() { echo $((85 + 72 * $1)); }

# The captions of the pages in tab order, as Ctrl+S saves them.
page_captions() {
  save_with_keys
  "$cli" dump "$category" | python3 -c 'import json, sys; print(*(p["caption"] for p in json.load(sys.stdin)["pages"]))'
}

# 1. Text on the first page; a page from the new-page button, one from Ctrl+T.
click_in "$win" $((ww / 4)) $((wh * 2 / 5))
sleep 0.3
xdotool type --delay 20 "Page one"
click_in "$win" 26 $((wh - 28))
sleep 0.5
click_in "$win" $((ww / 2)) $((wh / 2))
sleep 0.3
xdotool type --delay 20 "Page two"
xdotool key ctrl+t
sleep 0.5
click_in "$win" $((ww / 2)) $((wh / 2))
sleep 0.3
xdotool type --delay 20 "Page three"

# 2. Names through the in-place editor, last tab first so that the unnamed tabs keep their places.
rename_tab() {
  click_in "$win" "$1" $tab_y
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
  sleep 0.4
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.3
}
rename_tab "$(unnamed_tab_x 2)" "Later"
rename_tab "$(unnamed_tab_x 1)" "Two"
rename_tab "$(unnamed_tab_x 0)" "Ideas"
import -window root "$out/pages_renamed.png"
[[ "$(page_captions)" == "Ideas Two Later" ]] || fail "captions after renaming: $(page_captions)"

# 3. Ideas (the current page) two places to the right with the keys: Two Later Ideas. Then the
#    first tab is dragged beyond the last one: Later Ideas Two.
xdotool key ctrl+alt+Right ctrl+alt+Right
sleep 0.3
[[ "$(page_captions)" == "Two Later Ideas" ]] || fail "order after Alt+Ctrl+Right: $(page_captions)"
xdotool mousemove $((wx + 60)) $((wy + tab_y)) mousedown 1
for ((i = 1; i <= 10; i++)); do
  xdotool mousemove $((wx + 60 + 40 * i)) $((wy + tab_y))
  sleep 0.03
done
xdotool mouseup 1
sleep 0.5
import -window root "$out/pages_moved.png"
[[ "$(page_captions)" == "Later Ideas Two" ]] || fail "order after dragging a tab: $(page_captions)"

# 4. Ctrl+W on the dragged page (it is the one shown) asks first; Yes deletes it.
xdotool key ctrl+w
wait_window $pid "Confirm" > /dev/null || fail "no question before deleting a page with text"
sleep 0.3
import -window root "$out/pages_delete_question.png"
key_in_window $pid "Confirm" Return
sleep 0.5
[[ "$(page_captions)" == "Later Ideas" ]] || fail "pages after deleting: $(page_captions)"
import -window root "$out/pages_deleted.png"

"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
dump=$("$cli" dump "$category") || fail "quillory-cli dump failed"
echo "$dump" > "$out/pages_dump.json"
echo "$dump" | python3 -c '
import json, sys
pages = json.load(sys.stdin)["pages"]
got = [(p["caption"], p["titleText"], p["fields"][0]["text"].strip()) for p in pages]
want = [("Later", "Later", "Page three"), ("Ideas", "Ideas", "Page one")]
assert got == want, got
' || fail "the saved pages are not as arranged: $(echo "$dump" | head -c 800)"
echo "pages e2e passed"
