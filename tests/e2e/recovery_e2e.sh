#!/usr/bin/env bash
# End-to-end: typed notes survive a program that is killed.
#  1. With a 10-second autosave, text typed and left alone for the interval is in the category
#     file although the program is then killed with SIGKILL.
#  2. Text typed and killed before the interval is in the crash journal: the next start asks
#     "Quillory found unsaved notes of this category from ... Restore them?", Yes brings the
#     text back, and closing the window saves it.
# Usage: recovery_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
category="$HOME/Documents/Quillory Editor/New Quillory Category.qlw"
settings="$HOME/.config/Quillory Editor/UserEditor.xml"
journals="$HOME/.local/state/Quillory Editor/Journal"

# The first start creates the folders and the settings; then autosave is set to 10 seconds.
"$quillory" & pid=$!
finish_welcome $pid
wait_window $pid " - Quillory Editor" > /dev/null || fail "no main window at the first start"
kill -TERM $pid
wait_exit $pid || fail "the first start did not end"
grep -q "<userAutosaveSeconds>" "$settings" || fail "the settings file has no autosave line"
sed -i 's/\(<userAutosaveSeconds> *= "\)[0-9]*"/\110"/' "$settings"
grep -q '<userAutosaveSeconds>             = "10"' "$settings" || fail "could not set the autosave interval"

type_into_first_field() {
  local x y w h
  read -r x y w h < <(window_geometry "$win")
  click_in "$win" $((w / 4)) $((h * 2 / 5))
  sleep 0.3
  xdotool type --delay 20 "$1"
}

# 1. Autosave, then SIGKILL.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no main window"
sleep 0.5
type_into_first_field "Autosaved words"
sleep 0.5
[[ "$(xdotool getwindowname "$win")" == "*"* ]] || fail "typing did not mark the category as changed"
sleep 12
[[ "$(xdotool getwindowname "$win")" != "*"* ]] || fail "still marked as changed after the autosave interval"
import -window root "$out/recovery_autosaved.png"
kill -9 $pid
wait $pid 2>/dev/null || true
"$cli" dump "$category" | grep -q "Autosaved words" || fail "the autosaved text is not in the file"
[[ -z "$(ls "$journals" 2>/dev/null | grep '\.journal$' || true)" ]] || fail "a journal was left after the autosave"

# 2. Typed, journal written after the pause, SIGKILL before the autosave.
"$quillory" & pid=$!
win=$(wait_window $pid " - Quillory Editor") || fail "no main window at the second start"
sleep 0.5
type_into_first_field " and journal words"
sleep 4
kill -9 $pid
wait $pid 2>/dev/null || true
"$cli" dump "$category" | grep -q "journal words" && fail "the text was saved before the interval"
ls "$journals"/*.journal > /dev/null 2>&1 || fail "no journal after the pause in typing"

# 3. The next start offers the journal; Yes restores the text, closing saves it.
"$quillory" & pid=$!
box=$(wait_window $pid "Confirm") || fail "no restore question at the start"
sleep 0.5
import -window root "$out/recovery_question.png"
read -r _ _ bw _ < <(window_geometry "$box")
click_in "$box" $((bw / 2)) 12 # focus the box (on its text); Yes is its default button
sleep 0.2
xdotool key Return
for ((i = 0; i < 30; i++)); do
  [[ "$(xdotool getwindowname "$box" 2>/dev/null || true)" == "Confirm" ]] \
    && xdotool search --onlyvisible --pid $pid --name "^Confirm$" 2>/dev/null | grep -qx "$box" || break
  sleep 0.1
done
((i < 30)) || fail "the question is still open"
win=$(wait_window $pid " - Quillory Editor") || fail "no main window after the question"
sleep 1
title=$(xdotool getwindowname "$win")
[[ "$title" == "*"* ]] || fail "the restored category is not marked as changed: $title"
import -window root "$out/recovery.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after closing: $code"
"$cli" dump "$category" | grep -q "Autosaved words and journal words" || fail "the restored text was not saved"
[[ -z "$(ls "$journals" | grep '\.journal$' || true)" ]] || fail "the journal was left after the save"
echo "recovery e2e passed"
