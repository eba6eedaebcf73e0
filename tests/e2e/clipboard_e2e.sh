#!/usr/bin/env bash
# End-to-end: a page travels between two running instances through the clipboard. Instance one
# copies its first page from the pages menu, instance two pastes it from its pages menu; closing
# saves, and `quillory-cli dump` of the second category shows the page with its fields and the
# file keeps the bold text. Then the symbol menu (right click on the window's background) sets
# the font to Verdana; the settings file still names it after the other instance, started with
# the old font, ends later. Screenshots of the symbol menu, the configuration menu and the About
# box are kept.
# Usage: clipboard_e2e.sh QUILLORY XCLOSE OUTDIR [QUILLORY_CLI]  (runs itself under its own Xvfb)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=${4:-$(dirname "$quillory")/quillory-cli}
data="$(cd "$(dirname "$0")/.." && pwd)/data"
folder="$HOME/Documents/Quillory Editor"

# First run: the welcome's default folder; then both instances may run side by side.
first_run_and_exit
settings=$(find "$HOME" -name UserEditor.xml | head -n1)
[[ -f "$settings" ]] || fail "no settings file after the first run"
sed -i 's|<userStartOneInstance> = "TRUE"|<userStartOneInstance> = "FALSE"|' "$settings"
grep -q '<userStartOneInstance> = "FALSE"' "$settings" || fail "single instance could not be switched off"

cp "$data/storage/two_pages.qlw" "$folder/Source.qlw"
cp "$data/storage/empty_category.qlw" "$folder/Target.qlw"

"$quillory" "$folder/Source.qlw" & pid1=$!
win1=$(wait_window $pid1 "Source.qlw - Quillory Editor") || fail "no window of the first instance"
"$quillory" "$folder/Target.qlw" & pid2=$!
win2=$(wait_window $pid2 "Target.qlw - Quillory Editor") || fail "no window of the second instance"
xdotool windowmove "$win1" 0 0 windowsize "$win1" 620 560
xdotool windowmove "$win2" 640 0 windowsize "$win2" 620 560
sleep 1

# The pages menu is the tab strip's popup menu: "C&opy page" and "&Paste page".
pages_menu() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  xdotool mousemove $((x + 60)) $((y + h - 32)) click 3
  sleep 0.6
}
pages_menu "$win1"
import -window root "$out/clipboard_pages_menu.png"
xdotool key o
sleep 0.5
pages_menu "$win2"
xdotool key p
sleep 1
import -window root "$out/clipboard_pasted.png"

# The symbol menu: &Configuration, &Font, the last font (Verdana).
read -r x y w h < <(window_geometry "$win2")
xdotool mousemove $((x + w - 140)) $((y + 4)) click 3
sleep 0.6
import -window root "$out/clipboard_symbol_menu.png"
xdotool key c
sleep 0.3
xdotool key f
sleep 0.3
xdotool key Up
sleep 0.3
import -window root "$out/clipboard_font_menu.png"
xdotool key Return
sleep 0.8
import -window root "$out/clipboard_verdana.png"

# The configuration menu behind the settings button (top right), then the About box.
read -r x y w h < <(window_geometry "$win2")
xdotool mousemove $((x + w - 20)) $((y + 20)) click 1
sleep 0.6
import -window root "$out/clipboard_configuration_menu.png"
xdotool key Escape
sleep 0.3
xdotool mousemove $((x + w - 140)) $((y + 4)) click 3
sleep 0.5
xdotool key a
wait_window $pid2 "About Quillory" > /dev/null || fail "no About box"
sleep 0.5
import -window root "$out/clipboard_about.png"
key_in_window $pid2 "About Quillory" Return
sleep 0.5

# The window is dragged by its background (the bar beside the search box).
read -r x y w h < <(window_geometry "$win2")
xdotool mousemove $((x + w - 140)) $((y + 4)) mousedown 1
for i in 1 2 3 4 5; do xdotool mousemove $((x + w - 140 - 8 * i)) $((y + 4 + 10 * i)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
read -r x2 y2 w2 h2 < <(window_geometry "$win2")
echo "window moved from $x,$y to $x2,$y2"
(( x2 == x - 40 && y2 == y + 50 )) || fail "dragging the background moved the window from $x,$y to $x2,$y2"

# Each instance writes its settings at exit, only what it changed itself: the one with the new
# font ends first, and the other one's exit keeps the font.
"$xclose" "$win2"
wait_exit $pid2 || fail "the second instance did not end"
grep -q '<userFontMain>.*"Verdana"' "$settings" || fail "the font choice is not in the settings file"
"$xclose" "$win1"
wait_exit $pid1 || fail "the first instance did not end"

dump=$("$cli" dump "$folder/Target.qlw") || fail "quillory-cli dump failed"
echo "$dump" > "$out/clipboard_dump.json"
echo "$dump" | python3 -c '
import json, sys
c = json.load(sys.stdin)
p = c["pages"][0]
assert p["caption"] == "Work", p["caption"]
assert p["design"] == "TWO_FIELDS_VERTICAL", p["design"]
assert p["titleText"] == "Tasks for M\u00e4rz \u20ac", p["titleText"]
f = p["fields"][0]
assert f["descriptionText"] == "Left side" and f["backgroundColor"] == "clYellow", f
assert f["text"].startswith("Buy milk"), f["text"]
' || fail "the pasted page is not in the second category: $(echo "$dump" | head -c 600)"
grep -q '\\b' "$folder/Target.qlw" || fail "the bold text lost its formatting"
grep -q '<userFontMain>.*"Verdana"' "$settings" || fail "the other instance's exit undid the font choice"
echo "clipboard e2e passed"
