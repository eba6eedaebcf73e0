#!/usr/bin/env bash
# End-to-end: with an empty home the program greets the user (and writes nothing when it is
# ended before the welcome is finished); finishing the welcome in the
# default mode creates the settings file and the first category in their places and shows the
# main window; the next start restores the window's place and size, the category and the page:
# a word typed after the second start lands on the page the first run left selected.
# Usage: first_run_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
settings="$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml"
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"

# Ended (SIGTERM, a logout) while the welcome still asks: nothing is written, in no folder.
workdir=$(mktemp -d)
(cd "$workdir" && exec "$quillory") & pid=$!
wait_window $pid "Welcome to Quillory Editor!" > /dev/null || fail "no welcome dialog"
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after SIGTERM during the welcome: $code"
[[ -z "$(ls -A "$workdir")" ]] || fail "SIGTERM during the welcome wrote into the working folder: $(ls -A "$workdir")"
[[ ! -e "$settings" ]] || fail "SIGTERM during the welcome wrote a settings file"
rm -rf "$workdir"

"$quillory" & pid=$!
welcome=$(wait_window $pid "Welcome to Quillory Editor!") || fail "no welcome dialog"
import -window root "$out/welcome.png"
finish_welcome $pid
win=$(wait_window $pid "New Quillory Category.qlw - Quillory Editor") || fail "no main window after the welcome"
[[ -f "$settings" ]] || fail "no settings file at $settings"
[[ -f "$category" ]] || fail "no category at $category"

# Insert a page (it becomes the current one) and write into it, then move and size the
# window. (A category of empty pages is stored as an empty category.)
read -r x y w h < <(window_geometry "$win")
click_in "$win" 26 $((h - 28)) # the new-page button left of the tabs
sleep 0.5
click_in "$win" $((w / 2)) $((h / 2))
xdotool type --delay 20 "page two"
sleep 0.3
xdotool windowmove "$win" 100 80
xdotool windowsize "$win" 900 600
sleep 1
read -r x y w h < <(window_geometry "$win")
placed="$x $y $w $h"
[[ "$w $h" == "900 600" ]] || fail "the window did not take the size 900 x 600: $placed"
import -window root "$out/first_run.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
grep -q '<userSelectedPage>     = "2" </userSelectedPage>' "$settings" || fail "page 2 not stored: $(grep userSelectedPage "$settings")"
[[ $("$cli" dump "$category" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["pages"]))') == 2 ]] || fail "the inserted page was not saved"

# The second start restores the window and the page. The page on screen is the one a click
# into the middle of the window types into: with page 1 shown instead of page 2 the word would
# end up on page 1.
"$quillory" & pid=$!
win=$(wait_window $pid "New Quillory Category.qlw - Quillory Editor") || fail "no main window on the second start"
sleep 0.5
read -r x y w h < <(window_geometry "$win")
[[ "$x $y $w $h" == "$placed" ]] || fail "window restored at $x $y $w $h instead of $placed"
click_in "$win" $((w / 2)) $((h / 2))
xdotool type --delay 20 "restored"
sleep 0.3
import -window root "$out/second_start.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code on the second start"
"$cli" dump "$category" | python3 -c '
import json, sys
pages = json.load(sys.stdin)["pages"]
assert len(pages) == 2, "pages: %d" % len(pages)
one, two = (p["fields"][0]["text"] for p in pages)
assert "page two" in two, "page 2 lost its text: " + two
assert "restored" in two, "the word typed after the second start is not on page 2: the page was not restored"
assert "restored" not in one, "the word typed after the second start is on page 1"
' || fail "the category is not as written"
echo "first-run e2e passed"
