#!/bin/sh
# Configures, builds and runs the fuzzers for a bounded time: the RTF reader for the given
# seconds, then the decoder of the record a second start hands over (QUILLORY_FUZZ_RECORD_SECONDS,
# default 20).
#   tests/fuzz/run-fuzz.sh [seconds]      (default 60)
# Crashing inputs are left in build-fuzz/crashes/; keep them as regression fixtures
# in tests/data/rtf/regress/.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUILLORY_FUZZ_BUILD:-"$root/build-fuzz"}

export CC=${CC:-clang} CXX=${CXX:-clang++}
mkdir -p "$build"
if ! cmake -G Ninja -S "$root" -B "$build" -DQUILLORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1; then
    echo "run-fuzz: the project does not configure in fuzz mode (see $build/configure.log); building the codec alone" >&2
    build="$build-standalone"
    cmake -G Ninja -S "$root/tests/fuzz/standalone" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j "${QUILLORY_FUZZ_JOBS:-2}" fuzz_rtf_reader fuzz_handoff_record

corpus="$build/corpus"
mkdir -p "$corpus" "$build/crashes"
cp "$root"/tests/data/rtf/*.rtf "$corpus"/ 2>/dev/null || true
cp "$root"/tests/data/rtf/regress/* "$corpus"/ 2>/dev/null || true

export QT_QPA_PLATFORM=offscreen
# Qt keeps caches for the life of the process; only leaks per input matter.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_fuzzer() { # name corpus seconds max_len
    local fuzzer
    fuzzer=$(find "$build" -name "$1" -type f -perm -u+x | head -n 1)
    "$fuzzer" "$2" -max_total_time="$3" -max_len="$4" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes/$1-" -print_final_stats=1
}
run_fuzzer fuzz_rtf_reader "$corpus" "$seconds" 65536

# Seeds of the record fuzzer: records with no parameter, with two, with an empty one between.
records="$build/corpus-handoff"
mkdir -p "$records"
printf '1WLQ\002\000\000\000\000\000' > "$records/none"
printf '1WLQ\016\000\000\000/\000a\000\000\000-\000m\000\000\000\000\000' > "$records/two"
printf '1WLQ\010\000\000\000x\000\000\000\000\000\000\000' > "$records/empty-between"
run_fuzzer fuzz_handoff_record "$records" "${QUILLORY_FUZZ_RECORD_SECONDS:-20}" 4096
