#!/usr/bin/env bash
# End-to-end: a page gets a new design through the design chooser, a field is viewed full page
# and back, and the saved file holds the new design with the text of both fields. A web
# address typed into a field shows as a link and is saved as typed.
# Usage: designs_e2e.sh QUILLORY XCLOSE OUTDIR [QUILLORY_CLI]  (runs itself under its own Xvfb)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=${4:-$(dirname "$quillory")/quillory-cli}
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"

# The visible window of process $1 named $2 (both must match); waits up to 5 seconds.
window_named() {
  local i id
  for ((i = 0; i < 50; i++)); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# "min max" sizes the window asks the X server for, from its size hints.
size_hints() {
  xprop -id "$1" WM_NORMAL_HINTS | awk '/minimum size/ {min = $(NF-2) "x" $NF} /maximum size/ {max = $(NF-2) "x" $NF}
                                       END {print min, max}'
}

first_run_and_exit

# 1. Text with a web address into the page's one field.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no window"
read -r wx wy ww wh < <(window_geometry "$win")
click_in "$win" $((ww / 4)) $((wh * 2 / 5))
sleep 0.3
xdotool type --delay 20 "Plan see www.example.com today"
sleep 0.3

# 2. The pages menu (the tab strip's popup menu); its last item is "Page &Design".
open_chooser() {
  xdotool mousemove $((wx + 85)) $((wy + wh - 32)) click 3
  sleep 0.5
  xdotool key Up Return
  chooser=$(window_named $pid "Please choose a new design for the page") || fail "the design chooser did not open"
  sleep 0.8
  # A click on the dialog's body makes sure it has the keyboard.
  click_in "$chooser" 20 400
  sleep 0.3
}
open_chooser
import -window root "$out/designs_chooser.png"
# Esc keeps the design; then a double click on the second button of row A (TWO_FIELDS_VERTICAL).
xdotool key Escape
sleep 0.5
xdotool search --all --onlyvisible --pid $pid --name "Please choose a new design" > /dev/null 2>&1 \
  && fail "Esc did not close the chooser"
open_chooser
read -r cx cy cw ch < <(window_geometry "$chooser")
(( cw == 577 && ch == 470 )) || fail "the chooser is $cw x $ch"
xdotool mousemove $((cx + 107 + 42)) $((cy + 43 + 38)) click --repeat 2 --delay 80 1
sleep 0.8
xdotool search --all --onlyvisible --pid $pid --name "Please choose a new design" > /dev/null 2>&1 \
  && fail "a double click did not apply the design"
import -window root "$out/designs_two_fields.png"

# 3. Into the new second field (the right half), then the full-page view and back.
click_in "$win" $((ww * 3 / 4)) $((wh * 2 / 5))
sleep 0.3
xdotool type --delay 20 "Second field"
sleep 0.3
# Frozen: the window asks for one size only (minimum = maximum).
xdotool key ctrl+space
sleep 0.6
read -r min_on max_on < <(size_hints "$win")
[[ -n "$max_on" && "$min_on" == "$max_on" ]] || fail "Ctrl+Space did not show the full-page view (size hints $min_on $max_on)"
import -window root "$out/designs_full_page.png"
xdotool key ctrl+space
sleep 0.6
read -r min_off max_off < <(size_hints "$win")
[[ "$min_off" != "$max_off" ]] || fail "the window stayed frozen after the full-page view"
import -window root "$out/designs_back.png"

# 4. Close: the category is saved.
"$xclose" "$win"
wait_exit $pid || fail "the program did not end after closing its window"
dump=$("$cli" dump "$category") || fail "quillory-cli dump failed"
echo "$dump" > "$out/designs_dump.json"
echo "$dump" | python3 -c '
import json, sys
p = json.load(sys.stdin)["pages"][0]
texts = [f["text"].strip() for f in p["fields"]]
assert p["design"] == "TWO_FIELDS_VERTICAL", p["design"]
assert texts[:2] == ["Plan see www.example.com today", "Second field"], texts
' || fail "the saved page is not as chosen: $(echo "$dump" | head -c 600)"
grep -q '\\ul' "$category" && fail "the link was saved with an underline"
echo "designs e2e passed"
