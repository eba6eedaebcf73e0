#!/usr/bin/env bash
# End-to-end: the real program under Xvfb shows its main window within 5 seconds, takes typed
# text, and exits with code 0 both when its window is closed and on SIGTERM.
# Usage: startup_e2e.sh QUILLORY XCLOSE OUTDIR   (runs itself under xvfb-run when no display is set)
set -euo pipefail
quillory=$1 xclose=$2 out=$3
if [[ -z "${E2E_INNER:-}" ]]; then
  export E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
unset QT_QPA_PLATFORM

wait_window() { # pid -> window id
  local i id
  for ((i = 0; i < 50; i++)); do
    id=$(xdotool search --onlyvisible --pid "$1" --name " - Quillory Editor" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no main window within 5 seconds" >&2
  return 1
}

wait_exit() { # pid -> exit code (fails after 10 s)
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  echo "program did not exit" >&2
  if command -v gdb > /dev/null; then
    gdb -p "$1" -batch -ex "thread apply all bt" 2>/dev/null | grep -E "^#" | head -40 >&2 || true
  fi
  kill -9 "$1"
  return 99
}

# 1. Start, type into the page, close the window.
"$quillory" & pid=$!
win=$(wait_window $pid)
echo "window: $(xdotool getwindowname "$win")"
geo=$(xdotool getwindowgeometry "$win" | awk '/Position/ {print $2} /Geometry/ {print $2}' | tr '\n' ' ')
read -r pos size <<<"$geo"
IFS=, read -r wx wy <<<"$pos"; IFS=x read -r ww wh <<<"$size"
xdotool mousemove $((wx + ww / 4)) $((wy + wh * 2 / 5)) click 1 # inside the first field
sleep 0.3
xdotool type --delay 20 "Hello from xdotool"
sleep 0.5
title=$(xdotool getwindowname "$win")
[[ "$title" == "*"* ]] || { echo "typing did not mark the category as changed: $title" >&2; exit 1; }
import -window root "$out/startup.png"
"$xclose" "$win"
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || { echo "exit code after closing the window: $code" >&2; exit 1; }

# 2. Start again and send SIGTERM.
"$quillory" & pid=$!
wait_window $pid > /dev/null
kill -TERM $pid
code=0; wait_exit $pid || code=$?
[[ $code -eq 0 ]] || { echo "exit code after SIGTERM: $code" >&2; exit 1; }
echo "startup e2e passed"
