#!/usr/bin/env bash
# End-to-end: two instances on one category ("Allow Only One Instance" off). While the first one
# holds unsaved changes the file is write protected: the second one's keystroke is refused with
# the protection box and leaves nothing behind. Once the first one has saved, the second one
# reloads the category when its window is restored from the minimized state, so typing goes on
# from the first one's text; `quillory-cli dump` shows both instances' words.
# Usage: write_protection_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
category="$folder/Shared.qlw"

first_run_and_exit
allow_many_instances
cp "$(dirname "$0")/../data/storage/two_pages.qlw" "$category"

"$quillory" "$category" & pid1=$!
win1=$(wait_window $pid1 "Shared.qlw - Quillory Editor") || fail "no window of the first instance"
place_window "$win1" 0 0 620 560
"$quillory" "$category" & pid2=$!
win2=$(wait_window $pid2 "Shared.qlw - Quillory Editor") || fail "no window of the second instance"
place_window "$win2" 640 0 620 560
sleep 1

# Types $2 at the end of the first field of window $1.
type_at_end() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  xdotool mousemove $((x + w / 4)) $((y + h / 2)) click 1
  sleep 0.3
  xdotool key ctrl+End
  xdotool type --delay 20 "$2"
  sleep 0.3
}

# 1. The first instance changes the category: its title gets the "*", the file its protection.
type_at_end "$win1" " from first"
wait_changed_mark "$win1"
[[ "$(stat -c %A "$category")" != *w* ]] || fail "the file is not write protected while changed: $(stat -c %A "$category")"

# 2. The second instance may not change it: the protection box, OK, and nothing changed.
type_at_end "$win2" "x"
wait_window $pid2 "Confirm" > /dev/null || fail "the second instance showed no protection box"
sleep 0.3
import -window root "$out/write_protection_box.png"
# Enter presses the box's default button, OK.
key_in_window $pid2 "Confirm" Return
wait_window_gone $pid2 "^Confirm$" || fail "the protection box did not close on OK"
[[ "$(xdotool getwindowname "$win2")" != \** ]] || fail "the refused keystroke marked the second instance's category as changed"

# 3. The first instance saves. The second one, minimized and restored through the window
#    manager, reloads and shows the first one's text; typing at its end goes on from there.
win=$win1 save_with_keys
[[ "$(stat -c %A "$category")" == *w* ]] || fail "saving left the file write protected"
minimize_and_restore "$pid2" "$win2"
sleep 0.5
import -window root "$out/write_protection_reloaded.png"
type_at_end "$win2" " and second"
wait_changed_mark "$win2"

"$xclose" "$win1"
wait_exit $pid1 || fail "the first instance did not end"
"$xclose" "$win2"
wait_exit $pid2 || fail "the second instance did not end"
dump=$("$cli" dump "$category") || fail "quillory-cli dump failed"
echo "$dump" > "$out/write_protection_dump.json"
text=$(echo "$dump" | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"][0]["fields"][0]["text"])')
[[ "$text" == $'Buy milk\nbold end from first and second' ]] || fail "the first field holds: $text"
echo "write protection e2e passed"
