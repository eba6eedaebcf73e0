# Helpers of the end-to-end scripts (sourced). They run under Xvfb with xdotool.

# The start of every script, called as `e2e_begin "$@"` with the arguments QUILLORY XCLOSE
# OUTDIR: sets $quillory, $xclose and $out, runs the script under its own Xvfb with openbox as
# its window manager (E2E_NO_WM=1 leaves the window manager out), and gives it a fresh home that
# is removed at exit. A command that fails unchecked ends the script like `fail`, screenshot
# included.
e2e_begin() {
  quillory=$1 xclose=$2 out=$3
  run_under_xvfb "$@"
  mkdir -p "$out"
  new_home
  trap 'rm -rf "$home"' EXIT
  trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR
}

# Ends the script with a message and a screenshot named after it.
fail() {
  trap - ERR
  echo "$*" >&2
  import -window root "$out/$(basename "$0" _e2e.sh)_failure.png" || true
  echo "screenshot: $out/$(basename "$0" _e2e.sh)_failure.png" >&2
  exit 1
}

# Runs the calling script again under its own Xvfb server unless it already is. The server
# picks a free display itself (-displayfd), so scripts running at the same time never share one.
# openbox runs on it with the scripts' own configuration (no key bindings of its own) and a home
# of its own.
run_under_xvfb() {
  if [[ -z "${E2E_INNER:-}" ]]; then
    export E2E_INNER=1
    local display_file xvfb_pid wm_pid= wm_home= rc=0 i
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for ((i = 0; i < 200; i++)); do
      [[ -s "$display_file" ]] && break
      sleep 0.05
    done
    [[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; kill "$xvfb_pid" 2>/dev/null; exit 1; }
    export DISPLAY=":$(tr -d '[:space:]' < "$display_file")"
    rm -f "$display_file"
    if [[ -z "${E2E_NO_WM:-}" ]]; then
      wm_home=$(mktemp -d)
      start_openbox || { kill "$xvfb_pid"; rm -rf "$wm_home"; exit 1; }
    fi
    "$0" "$@" || rc=$?
    [[ -n "$wm_pid" ]] && { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; rm -rf "$wm_home"; }
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    exit "$rc"
  fi
}

# Starts openbox on $DISPLAY with the scripts' configuration and $wm_home as its home, sets
# $wm_pid, and waits up to 15 seconds until it has taken the screen. An openbox that ends
# before that is started again, up to three times.
start_openbox() {
  local attempt i
  command -v openbox > /dev/null || { echo "openbox is missing (scripts/install-deps.sh --tests installs it)" >&2; return 1; }
  for ((attempt = 1; attempt <= 3; attempt++)); do
    HOME=$wm_home XDG_CONFIG_HOME=$wm_home XDG_CACHE_HOME=$wm_home XDG_DATA_HOME=$wm_home \
      openbox --sm-disable --config-file "$(cd "$(dirname "$0")" && pwd)/openbox-rc.xml" > "$wm_home/log" 2>&1 &
    wm_pid=$!
    for ((i = 0; i < 150; i++)); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    echo "openbox did not start (attempt $attempt): $(tail -n 3 "$wm_home/log")" >&2
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  done
  return 1
}

# First visible window of process $1 whose name contains $2 (both must match); waits up to 5
# seconds.
wait_window() {
  local i id
  for ((i = 0; i < 50; i++)); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window named '$2' within 5 seconds" >&2
  return 1
}

# Presses key $3 in the window of process $1 named $2 (a message box): the window is looked up
# afresh and activated, then gets the key.
key_in_window() {
  local id
  id=$(wait_window "$1" "$2") || fail "no window named '$2'"
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key "$3"
}

# Waits up to 5 seconds until process $1 shows no window whose name contains $2.
wait_window_gone() {
  local i
  for ((i = 0; i < 50; i++)); do
    xdotool search --all --onlyvisible --pid "$1" --name "$2" > /dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the window named '$2' is still open after 5 seconds" >&2
  return 1
}

# Minimizes window $2 of process $1 through the window manager, checks that it is hidden and
# marked hidden (_NET_WM_STATE), then activates it again and checks that it is back.
minimize_and_restore() {
  local i
  xdotool windowminimize --sync "$2"
  for ((i = 0; i < 50; i++)); do
    xprop -id "$2" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && break
    sleep 0.1
  done
  xprop -id "$2" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || fail "the minimized window is not marked hidden"
  xdotool search --all --onlyvisible --pid "$1" --name " - Quillory Editor" 2>/dev/null | grep -qx "$2" \
    && fail "the minimized window is still visible"
  xdotool windowactivate --sync "$2"
  wait_window "$1" " - Quillory Editor" > /dev/null || fail "the window did not come back"
  for ((i = 0; i < 50; i++)); do
    xprop -id "$2" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || return 0
    sleep 0.1
  done
  fail "the restored window is still marked hidden"
}

# Waits up to 10 seconds for process $1 to end and returns its exit code (99 if it hangs).
wait_exit() {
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

# Position on the screen and size of window $1's client area as "x y w h". (xdotool's own
# getwindowgeometry counts the frame of a window manager twice.)
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                           /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'
}

# Moves window $1 to $2 $3 (its frame's corner) and gives it the size $4 x $5, again until it
# keeps that size (a window that has just appeared may still be placing itself); up to 5 seconds.
place_window() {
  local i x y w h
  for ((i = 0; i < 25; i++)); do
    xdotool windowmove "$1" "$2" "$3" windowsize "$1" "$4" "$5"
    sleep 0.2
    read -r x y w h < <(window_geometry "$1")
    [[ "$w $h" == "$4 $5" ]] && return 0
  done
  fail "window $1 did not take the size $4 x $5: $x $y $w $h"
}

# Waits up to 5 seconds until the title of window $1 starts with "*" (the category has unsaved
# changes), or with $2 = clean until it does not.
wait_changed_mark() {
  local i title
  for ((i = 0; i < 50; i++)); do
    title=$(xdotool getwindowname "$1")
    if [[ "${2:-}" == clean ]]; then [[ "$title" != \** ]] && return 0
    else [[ "$title" == \** ]] && return 0; fi
    sleep 0.1
  done
  fail "expected the title ${2:+without }with the changed mark, found: $title"
}

# Clicks at x y relative to window $1.
click_in() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# Finishes the first-run welcome of process $1 with the default choice (two clicks on its
# arrow button, which sits at 721,427 60x60 in the dialog).
finish_welcome() {
  local win
  win=$(wait_window "$1" "Welcome to Quillory Editor!") || return 1
  click_in "$win" 751 457
  sleep 0.5
  click_in "$win" 751 457
}

# A fresh, empty home for the program.
new_home() {
  home=$(mktemp -d)
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
         XDG_STATE_HOME=$home/.local/state XDG_CONFIG_DIRS=$home/etc/xdg
  unset QT_QPA_PLATFORM
}

# Waits up to 5 seconds until the title of the window $win starts with "$1 - ".
expect_title() {
  local i title
  for ((i = 0; i < 50; i++)); do
    title=$(xdotool getwindowname "$win")
    [[ "$title" == "$1 - "* ]] && return 0
    sleep 0.1
  done
  fail "expected $1 in the title, found: $title"
}

# Saves the category of the window $win (activated first) with Ctrl+S and waits up to 5 seconds for the title to
# lose its "*".
save_with_keys() {
  local i
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key ctrl+s
  for ((i = 0; i < 50; i++)); do
    [[ "$(xdotool getwindowname "$win")" != \** ]] && return 0
    sleep 0.1
  done
  fail "Ctrl+S did not save: the title is still $(xdotool getwindowname "$win")"
}

# Switches "Allow Only One Instance" off in the settings file of the first run.
allow_many_instances() {
  local settings="$XDG_CONFIG_HOME/Quillory Editor/UserEditor.xml"
  sed -i 's|<userStartOneInstance> = "TRUE"|<userStartOneInstance> = "FALSE"|' "$settings"
  grep -q '<userStartOneInstance> = "FALSE"' "$settings" || fail "could not switch single instance off"
}

# Starts the program once through the welcome dialog (its defaults) and ends it, so that the
# next start opens the fresh category at once.
first_run_and_exit() {
  local pid
  "$quillory" & pid=$!
  finish_welcome $pid
  wait_window $pid " - Quillory Editor" > /dev/null
  kill -TERM $pid
  wait_exit $pid || fail "the first run did not end"
}
