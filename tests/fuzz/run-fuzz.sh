#!/bin/sh
# Configures, builds and runs every fuzz target (fuzz_*) for a bounded time each.
#   tests/fuzz/run-fuzz.sh [seconds-per-target]      (default 60)
# Seeds: tests/data/fuzz/<target without fuzz_>/ and the fixtures named below; a dictionary:
# tests/fuzz/<target without fuzz_>.dict. Crashing inputs
# are left in build-fuzz/crashes/<target>/; keep them as regression fixtures in
# tests/data/fuzz/<target without fuzz_>/ (the RTF reader's in tests/data/rtf/regress/).
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUILLORY_FUZZ_BUILD:-"$root/build-fuzz"}

export CC=${CC:-clang} CXX=${CXX:-clang++}
mkdir -p "$build"
if ! cmake -G Ninja -S "$root" -B "$build" -DQUILLORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1; then
    echo "run-fuzz: the project does not configure in fuzz mode (see $build/configure.log); building the RTF codec alone" >&2
    build="$build-standalone"
    cmake -G Ninja -S "$root/tests/fuzz/standalone" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): phony$/\1/p' | grep -v '_autogen' | sort -u)
if [ -z "$targets" ]; then
    echo "run-fuzz: no fuzz targets found in $build" >&2
    exit 1
fi
ninja -C "$build" -j "${QUILLORY_FUZZ_JOBS:-2}" $targets

export QT_QPA_PLATFORM=offscreen
# Qt keeps caches for the life of the process; only leaks per input matter.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=""
for target in $targets; do
    name=${target#fuzz_}
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    cp "$root"/tests/data/fuzz/"$name"/* "$corpus"/ 2>/dev/null || true
    case $name in
    rtf_reader) cp "$root"/tests/data/rtf/*.rtf "$root"/tests/data/rtf/regress/* "$corpus"/ 2>/dev/null || true ;;
    category_reader) cp "$root"/tests/data/storage/*.qlw "$root"/tests/data/freeform/*.qlw "$corpus"/ 2>/dev/null || true ;;
    page_clipboard) cp "$root"/tests/data/clipboard/* "$corpus"/ 2>/dev/null || true ;;
    settings_reader) cp "$root"/tests/data/settings/* "$corpus"/ 2>/dev/null || true ;;
    esac
    fuzzer=$(find "$build" -name "$target" -type f -perm -u+x | head -n 1)
    # A target's dictionary, if it has one: tests/fuzz/<target without fuzz_>.dict.
    dict=""
    if [ -f "$root/tests/fuzz/$name.dict" ]; then
        dict="-dict=$root/tests/fuzz/$name.dict"
    fi
    echo "run-fuzz: $target for ${seconds}s"
    if ! "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$crashes/" -print_final_stats=1 $dict; then
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "run-fuzz: failures in:$failed (inputs in $build/crashes/)" >&2
    exit 1
fi
