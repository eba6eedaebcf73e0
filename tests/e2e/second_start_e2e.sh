#!/usr/bin/env bash
# End-to-end: a second start hands its category path to the running window and ends with code 0
# within 2 seconds, and the running window shows that category; a relative path is taken from the
# folder the second start ran in. `quillory --toggle` minimizes the active window and brings it
# back, and so does the global hotkey. A second start from a launcher ends the launch feedback. With "Allow Only One Instance" off a second start opens a window of its own.
# Minimizing and activation need the window manager the scripts run under.
# Usage: second_start_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
cli=$4
folder="$HOME/Documents/Quillory Editor"
fixture="$(dirname "$0")/../data/storage/two_pages.qlw"
export XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The first start creates the folders and the settings.
"$quillory" & pid=$!
finish_welcome $pid
win=$(wait_window $pid " - Quillory Editor") || fail "no main window at the first start"
sed 's/Buy milk/Alpha milk/' "$fixture" > "$folder/Alpha.qlw"
sed 's/Buy milk/Beta milk/' "$fixture" > "$folder/Beta.qlw"
sleep 0.5

# Ends with code 0 within 2 seconds: second_start ARGS...
second_start() {
  local start=$EPOCHREALTIME second i
  "$quillory" "$@" & second=$!
  for ((i = 0; i < 20; i++)); do
    kill -0 $second 2>/dev/null || break
    sleep 0.1
  done
  kill -0 $second 2>/dev/null && { kill -9 $second; fail "the second start $* did not end within 2 seconds"; }
  wait $second || fail "the second start $* ended with code $?"
  echo "second start $*: ended after $(( (${EPOCHREALTIME/./} - ${start/./}) / 1000 )) ms"
}

# 1. A second start with two paths: both are opened in turn, the second stays on screen.
#    Started by a launcher, it ends the launch feedback (the desktop's busy cursor) as it goes.
xev -root -event property > "$out/launch_feedback.log" 2>&1 & xev_pid=$!
sleep 0.3
DESKTOP_STARTUP_ID="launcher-1_TIME42" second_start "$folder/Alpha.qlw" "$folder/Beta.qlw"
sleep 0.3
kill $xev_pid 2>/dev/null || true
grep -q "_NET_STARTUP_INFO_BEGIN" "$out/launch_feedback.log" || fail "the second start did not end its launch feedback"
expect_title "Beta.qlw"
[[ $(xdotool search --onlyvisible --name " - Quillory Editor" | wc -l) -eq 1 ]] || fail "a second window appeared"
import -window root "$out/second_start_beta.png"

# 2. A relative path is relative to the second start's folder; "-m" is ignored.
(cd "$folder" && second_start -m Alpha.qlw)
expect_title "Alpha.qlw"

# 3. --toggle minimizes the active window and brings it back.
second_start --toggle
for ((i = 0; i < 30; i++)); do
  xdotool search --onlyvisible --pid $pid --name " - Quillory Editor" > /dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --pid $pid --name " - Quillory Editor" > /dev/null 2>&1 && fail "--toggle did not hide the window"
import -window root "$out/second_start_hidden.png"
second_start --toggle
wait_window $pid " - Quillory Editor" > /dev/null || fail "--toggle did not show the window again"
sleep 0.3
import -window root "$out/second_start_toggle.png"

# 4. The global hotkey (F11 by default) does the same from the keyboard.
xdotool key F11
for ((i = 0; i < 30; i++)); do
  xdotool search --onlyvisible --pid $pid --name " - Quillory Editor" > /dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --pid $pid --name " - Quillory Editor" > /dev/null 2>&1 && fail "F11 did not hide the window"
xdotool key F11
wait_window $pid " - Quillory Editor" > /dev/null || fail "F11 did not show the window again"

# 5. The window ends normally and remembers the category handed over last.
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after closing the window: $code"
grep -q "Alpha.qlw" "$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml" || fail "the settings do not name Alpha.qlw"
"$cli" dump "$folder/Beta.qlw" | grep -q "Beta milk" || fail "Beta.qlw lost its note"
[[ ! -e "$XDG_RUNTIME_DIR/quillory-editor-x$DISPLAY" ]] || fail "the socket was left behind at exit"

# 6. With "Allow Only One Instance" off, a second start is a window of its own.
sed -i 's|<userStartOneInstance> = "TRUE"|<userStartOneInstance> = "FALSE"|' "$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml"
grep -q '<userStartOneInstance> = "FALSE"' "$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml" || fail "could not switch the option off"
"$quillory" & pid=$!
wait_window $pid " - Quillory Editor" > /dev/null || fail "no main window with the option off"
"$quillory" "$folder/Beta.qlw" & pid2=$!
wait_window $pid2 "Beta.qlw - Quillory Editor" > /dev/null || fail "the second start did not open a window of its own"
import -window root "$out/second_start_two_windows.png"
kill -TERM $pid2 $pid
wait_exit $pid2 || fail "the second window did not end"
wait_exit $pid || fail "the first window did not end"
echo "second start e2e passed"
