#!/usr/bin/env bash
# End-to-end: two categories opened by typing their paths into the history box, back and forward
# between them, and a search for a word that lies on another page: that page is shown with the
# word selected while the keyboard stays in the search box. Typing after a search step (Enter in
# the box, or F3 with the caret in the field that holds the word) goes into the search box and
# never replaces the word in the note. Then a category opened by typing only its name, and a new
# category made by typing a name that no category has.
# Usage: navigation_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
fixture="$(dirname "$0")/../data/storage/two_pages.qlw"

# The first start creates the folders and the settings.
"$quillory" & pid=$!
finish_welcome $pid
wait_window $pid " - Quillory Editor" > /dev/null || fail "no main window at the first start"
kill -TERM $pid
wait_exit $pid || fail "the first start did not end"

sed 's/Buy milk/Alpha milk/' "$fixture" > "$folder/Alpha.qlw"
sed 's/Buy milk/Beta milk/; s/Free note/Free walnut note/' "$fixture" > "$folder/Beta.qlw"

"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no main window"
sleep 0.5

# Controls of the top bar, relative to the window (1152 x 720 by default).
history_box=(270 13) back=(83 16) forward=(117 16) search_box=(1025 16)
# The two fields of Beta's first page.
field1=(280 400) field2=(850 400)

open_through_history_box() {
  click_in "$win" "${history_box[@]}"
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
}

open_through_history_box "$folder/Alpha.qlw"
expect_title "Alpha.qlw"
open_through_history_box "$folder/Beta.qlw"
expect_title "Beta.qlw"
import -window root "$out/navigation_beta.png"

click_in "$win" "${back[@]}"
expect_title "Alpha.qlw"
import -window root "$out/navigation_back.png"
click_in "$win" "${forward[@]}"
expect_title "Beta.qlw"

# The text of field $2 (from 1) on page $1 (from 1) of Beta as saved.
beta_field() {
  "$cli" dump "$folder/Beta.qlw" | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"][int(sys.argv[1]) - 1]["fields"][int(sys.argv[2]) - 1]["text"].rstrip("\n"))' "$1" "$2"
}

click_in "$win" "${search_box[@]}"
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 5 "walnut"
xdotool key Return
sleep 0.5
import -window root "$out/navigation_search.png"
xdotool type --delay 20 "pecan"
sleep 0.3

# F3 with the caret in a field: "buy milk" in the first field of the first page, "milk" in the
# search box, a click into the field, F3, and a new word typed.
xdotool key alt+1
sleep 0.3
click_in "$win" "${field1[@]}"
xdotool key ctrl+a
xdotool type --delay 5 "buy milk"
click_in "$win" "${search_box[@]}"
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 5 "milk"
click_in "$win" "${field1[@]}"
sleep 0.2
xdotool key F3
sleep 0.5
import -window root "$out/navigation_f3.png"
xdotool type --delay 20 "report"
sleep 0.3
import -window root "$out/navigation_f3_typed.png"
# What the search box holds goes through the clipboard into the empty second field.
xdotool key ctrl+a ctrl+c
click_in "$win" "${field2[@]}"
sleep 0.2
xdotool key ctrl+v
sleep 0.3

no_error_box() {
  for id in $(xdotool search --onlyvisible --pid $pid --name "." 2>/dev/null || true); do
    [[ "$(xdotool getwindowname "$id")" != "Error" ]] || fail "an error message was shown $1"
  done
}
no_error_box "after the searches"

# A category's name typed into the history box opens that category of the folder, and only
# that: no error box follows.
open_through_history_box "Alpha"
expect_title "Alpha.qlw"
sleep 0.5
no_error_box "after Alpha was typed"
import -window root "$out/navigation_typed_name.png"

# A name that no category has: the program offers to create it, and Yes makes it in the folder.
[[ ! -e "$folder/Gamma.qlw" ]] || fail "Gamma exists before it was asked for"
open_through_history_box "Gamma"
wait_window $pid "Confirm" > /dev/null || fail "no offer to create the category Gamma"
no_error_box "after Gamma was typed"
import -window root "$out/navigation_offer_new.png"
key_in_window $pid "Confirm" alt+y
wait_window_gone $pid "Confirm" || fail "the question stayed open"
expect_title "Gamma.qlw"
[[ -f "$folder/Gamma.qlw" ]] || fail "Gamma.qlw was not made in the folder"
no_error_box "after Gamma was made"

"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
[[ "$(beta_field 1 1)" == "buy milk" ]] || fail "typing after F3 reached the note: '$(beta_field 1 1)'"
[[ "$(beta_field 1 2)" == "report" ]] || fail "the search box did not get the new word: '$(beta_field 1 2)'"
[[ "$(beta_field 2 1)" == "Free walnut note" ]] || fail "typing after Enter in the search box reached the note: '$(beta_field 2 1)'"
"$cli" dump "$folder/Gamma.qlw" > /dev/null || fail "Gamma.qlw is no category file"
"$cli" dump "$folder/Alpha.qlw" | grep -q "Alpha milk" || fail "Alpha lost its note"
echo "navigation e2e passed"
