#!/usr/bin/env bash
# End-to-end on Wayland: the real program on Qt's Wayland platform under a headless weston.
#  1. It starts with a category, takes a second start's file (the hand-off), and ends with code
#     0 on SIGTERM; the settings name the handed-over category as the last one and both
#     categories are intact.
#  2. Under weston nested in Xvfb (so that xdotool can type into the compositor's window), text
#     typed into a field is in the category file after SIGTERM.
# Skipped (exit code 77) only where weston or Qt's Wayland platform is missing or weston does
# not start.
# Usage: wayland_e2e.sh QUILLORY XCLOSE OUTDIR QUILLORY-CLI
set -euo pipefail
quillory=$1 out=$3 cli=$4
source "$(dirname "$0")/lib.sh"
mkdir -p "$out"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v weston > /dev/null || skip "weston is not installed (scripts/install-deps.sh --tests installs it)"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so > /dev/null 2>&1 || skip "Qt's Wayland platform plugin is missing (qt6-wayland)"

new_home
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
weston_pid= xvfb_pid=
cleanup() {
  [[ -n "$weston_pid" ]] && { kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; }
  [[ -n "$xvfb_pid" ]] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$home" "$runtime"
}
trap cleanup EXIT
# Ends the script with a message and, where weston can take one, a screenshot of its output.
fail() {
  echo "$*" >&2
  if [[ -n "$weston_pid" ]] && command -v weston-screenshooter > /dev/null; then
    (cd "$out" && timeout 5 weston-screenshooter > /dev/null 2>&1 \
      && for f in wayland-screenshot-*.png; do mv "$f" wayland_failure.png; done) || true
    [[ -f "$out/wayland_failure.png" ]] && echo "screenshot: $out/wayland_failure.png" >&2
  fi
  exit 1
}

# Starts weston with the backend and options given, on the socket $1; sets weston_pid and waits
# up to 10 seconds for the socket. Returns 1 when weston does not come up.
start_weston() {
  local socket=$1 i
  shift
  weston --no-config --socket="$socket" --idle-time=0 --log="$runtime/weston.log" "$@" &
  weston_pid=$!
  for ((i = 0; i < 100; i++)); do
    [[ -S "$runtime/$socket" ]] && return 0
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
  return 1
}

stop_weston() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
}

# Waits up to 10 seconds for the running window's hand-off socket on Wayland display $1.
wait_listening() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -S "$runtime/quillory-editor-wayland-$1" ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start (code $(wait "$pid"; echo $?))"
    sleep 0.1
  done
  fail "the program did not start listening for second starts on Wayland"
}

# The settings file of a first run (it also picks the storage mode, so no welcome is shown).
database="$HOME/Documents/Quillory Editor"
settings_dir="$XDG_CONFIG_HOME/Quillory Editor"
mkdir -p "$database" "$settings_dir"
# The settings of an earlier run (the stock settings of the test data, with this home's
# category): no welcome is shown.
write_settings() {
  sed "s|<userLastSelectedFileAndPath> *= \"[^\"]*\"|<userLastSelectedFileAndPath>     = \"$1\"|" \
    "$(dirname "$0")/../data/settings/UserEditor_defaults.xml" > "$settings_dir/UserEditor.xml"
  grep -q "$1" "$settings_dir/UserEditor.xml" || fail "could not write the settings"
}
# The eleven-line empty category file: five lines, then six lines of one blank each.
write_empty_category() {
  printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<!-- Quillory Category 1.0 - Do not change! -->' \
    '<QuilloryCategory>' '<QuilloryCategoryIsEmpty> = "TRUE" </QuilloryCategoryIsEmpty>' '</QuilloryCategory>' \
    ' ' ' ' ' ' ' ' ' ' ' ' > "$1"
}

unset DISPLAY
export QT_QPA_PLATFORM=wayland
first="$database/First.qlw"
second="$database/Second.qlw"

# 1. Headless: start, hand-off, SIGTERM.
start_weston quillory-wl --backend=headless-backend.so --use-pixman --debug --width=1280 --height=800 \
  || skip "weston's headless backend does not start here: $(tail -n 3 "$runtime/weston.log" 2>/dev/null)"
export WAYLAND_DISPLAY=quillory-wl
write_empty_category "$first"
write_empty_category "$second"
write_settings "$first"
"$quillory" "$first" & pid=$!
wait_listening quillory-wl
code=0; timeout 20 "$quillory" "$second" || code=$?
[[ $code -eq 0 ]] || fail "the second start on Wayland ended with code $code (not handed over)"
sleep 0.5
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after SIGTERM on Wayland: $code"
grep -q "<userLastSelectedFileAndPath> *= \"$second\"" "$settings_dir/UserEditor.xml" \
  || fail "the handed-over category is not the last one in the settings: $(grep userLastSelected "$settings_dir/UserEditor.xml")"
for f in "$first" "$second"; do
  "$cli" check "$f" > /dev/null || fail "$f does not load after the Wayland session"
done
stop_weston
echo "wayland: start, hand-off and exit passed"

# 2. Nested in Xvfb: typed text is saved at SIGTERM.
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || skip "Xvfb or xdotool is missing for the typing part"
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$display_file" 2> /dev/null &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do [[ -s "$display_file" ]] && break; sleep 0.05; done
xdisplay=":$(tr -d '[:space:]' < "$display_file")"
rm -f "$display_file"
DISPLAY=$xdisplay start_weston quillory-wl2 --backend=x11-backend.so --use-pixman --debug --width=1200 --height=760 \
  || fail "weston did not start nested in Xvfb: $(tail -n 3 "$runtime/weston.log")"
export WAYLAND_DISPLAY=quillory-wl2
write_empty_category "$first"
"$quillory" "$first" & pid=$!
wait_listening quillory-wl2
sleep 1.5
# weston's own window on the X server; the program's window is the only one inside it and has
# the keyboard focus, its first field the caret.
wid=$(DISPLAY=$xdisplay xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
[[ -n "$wid" ]] || fail "no weston window on the X server"
DISPLAY=$xdisplay xdotool windowactivate --sync "$wid" 2>/dev/null || DISPLAY=$xdisplay xdotool windowfocus "$wid" || true
read -r x y w h < <(DISPLAY=$xdisplay window_geometry "$wid")
# Over the program's window (weston places it near the middle of the output) and into its first field.
DISPLAY=$xdisplay xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
sleep 0.5
DISPLAY=$xdisplay xdotool type --delay 30 "Typed on Wayland"
sleep 0.5
DISPLAY=$xdisplay import -window root "$out/wayland.png" 2>/dev/null || true
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || fail "exit code after SIGTERM on Wayland (nested): $code"
"$cli" dump "$first" | grep -q "Typed on Wayland" || fail "the text typed on Wayland was not saved (screenshot: $out/wayland.png)"
echo "wayland e2e passed"
