#!/usr/bin/env bash
# Start-up benchmark: the time from starting the program to its window being visually
# complete, and its peak memory, for the generated "big" (50 pages x 9 fields) and "huge"
# (50 x 64) categories, for their empty twins (the same pages and fields without text), and for
# a bare Qt program with as many QTextEdits (9 / 64) and a 50-tab strip (startup_bare).
#
# Every program runs the same way under its own Xvfb without a window manager, timed from
# outside by startup_watch (fork/exec to the window's MapNotify and to the last change of the
# screen, seen through the DAMAGE extension), warm cache: one warm-up run each, then RUNS
# rounds in which every program runs once (in a rotating order). Prints the medians and the
# ratios of the category runs to the bare program with the same field count: the ratio of the
# medians, and the median of the ratios within each round, which a slow spell of a shared
# machine disturbs less.
#
# Usage: bench/startup/run.sh [-b BUILD_DIR] [-r RUNS] [-c OTHER_QUILLORY] [-n] [-k]
#   -b  build folder (default: build-release when it exists, else build)
#   -c  also time another build of the program on the same categories, in the same rounds
#       (rows "<category>@other"), to compare a change with the state before it
#   -r  rounds after the warm-up (default 7)
#   -n  do not build the programs first
#   -k  keep the generated homes and the raw figures (their folder is printed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=""
runs=7
do_build=1
keep=0
other=""
while getopts "b:r:c:nk" opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    c) other=$(realpath "$OPTARG") ;;
    n) do_build=0 ;;
    k) keep=1 ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
if [[ -z "$build" ]]; then
  build="$source_dir/build"
  [[ -d "$source_dir/build-release" ]] && build="$source_dir/build-release"
fi
build=$(cd "$build" && pwd)
if ((do_build)); then
  cmake --build "$build" --target quillory startup_bare startup_fixtures startup_watch >/dev/null
fi
quillory="${QUILLORY:-$build/quillory}"
bare="$build/bench/startup/startup_bare"
watch="$build/bench/startup/startup_watch"
fixtures="$build/bench/startup/startup_fixtures"
for p in "$quillory" "$bare" "$watch" "$fixtures"; do
  [[ -x "$p" ]] || { echo "missing $p (build the targets quillory startup_bare startup_fixtures startup_watch)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if ((keep)); then echo "homes and raw figures kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

"$fixtures" "$work/homes"
for name in big huge big-empty huge-empty; do
  cp "$work/homes/$name/.config/Quillory Editor/UserEditor.xml" "$work/homes/$name/settings.pristine"
done

# The X server: a screen of its own, no window manager. It picks a free display itself.
display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
  [[ -s "$display_file" ]] && break
  sleep 0.05
done
[[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' < "$display_file")"
unset QT_QPA_PLATFORM QT_LOGGING_RULES
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The bare window gets the size the main window takes on this screen by default.
width=1152 height=922

names=(bare-9 big-empty big bare-64 huge-empty huge)
[[ -n "$other" ]] && names+=(big-empty@other big@other huge-empty@other huge@other)

# Runs program $1 once under the watcher; appends "map first done rss" to $work/<name>.
run_one() {
  local name=$1 home line
  case $name in
    bare-*) home="$work/homes/big" ;;
    *) home="$work/homes/${name%@other}"
       cp "$home/settings.pristine" "$home/.config/Quillory Editor/UserEditor.xml" ;;
  esac
  local cmd=("$quillory")
  [[ $name == *@other ]] && cmd=("$other")
  [[ $name == bare-* ]] && cmd=("$bare" "${name#bare-}" "$width" "$height")
  line=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
             XDG_STATE_HOME="$home/.local/state" XDG_CONFIG_DIRS="$home/etc/xdg" \
             "$watch" -- "${cmd[@]}") || { echo "$name: no window ($line)" >&2; return 1; }
  # map_ms=.. first_paint_ms=.. done_ms=.. maxrss_kib=.. exit=..
  awk '{ for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
         print v["map_ms"], v["first_paint_ms"], v["done_ms"], v["maxrss_kib"] }' <<< "$line" >> "$work/$name"
}

middle() { # the median of the numbers on standard input, printed with format $1
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    printf f "\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
median() { # column $2 of file $1
  awk -v c="$2" '{ print $c }' "$1" | middle "%.1f"
}

echo "warm-up ..."
for name in "${names[@]}"; do
  run_one "$name"
  rm -f "$work/$name"
done
for ((r = 0; r < runs; ++r)); do
  printf 'round %d of %d\r' $((r + 1)) "$runs"
  for ((k = 0; k < ${#names[@]}; ++k)); do
    run_one "${names[$(((k + r) % ${#names[@]}))]}"
  done
done
echo

declare -A done_ms rss
printf '%-17s %10s %14s %10s %10s   (medians of %d runs, %d cores, load %s)\n' \
  program "map ms" "first paint ms" "done ms" "peak MiB" "$runs" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${names[@]}"; do
  done_ms[$name]=$(median "$work/$name" 3)
  rss[$name]=$(median "$work/$name" 4)
  printf '%-17s %10s %14s %10s %10.1f\n' "$name" "$(median "$work/$name" 1)" "$(median "$work/$name" 2)" \
    "${done_ms[$name]}" "$(awk -v k="${rss[$name]}" 'BEGIN { print k / 1024 }')"
done
ratio() { awk -v a="${done_ms[$1]}" -v b="${done_ms[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
# The median of the ratios within each round: both programs ran a few seconds apart, so a slow
# spell of the machine (other work on a shared host) weighs on both alike.
paired() {
  paste -d' ' "$work/$1" "$work/$2" | awk '{ printf "%.4f\n", $3 / $7 }' | middle "%.2f"
}
row() { printf '  %-16s / %-7s  %s      %s   (<= %s)\n' "$1" "$2" "$(ratio "$1" "$2")" "$(paired "$1" "$2")" "$3"; }
echo
echo "ratios of the done times: of the medians, and the median of the ratios within a round (goal):"
row big-empty bare-9 1.15
row big bare-9 1.25
row huge-empty bare-64 1.15
row huge bare-64 1.50
if [[ -n "$other" ]]; then
  echo "the other build ($other):"
  row big-empty@other bare-9 1.15
  row big@other bare-9 1.25
  row huge-empty@other bare-64 1.15
  row huge@other bare-64 1.50
fi
