#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# its committed seed corpus.
#
#   scripts/fuzz.sh                    every target, 60 s each
#   scripts/fuzz.sh fuzz_payload ...   only the named targets
#
# FUZZ_SECONDS     time per target (default 60)
# FUZZ_PARALLEL    targets run side by side (default: number of cores)
# VARDECK_FUZZ_DIR build folder (default build-fuzz)
# VARDECK_JOBS     compile jobs (default: number of cores)
#
# New inputs go to the build folder's corpus, never into the committed seeds.
# A crash leaves its input as <build>/fuzz/findings/<target>/crash-* and the
# script ends non-zero.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VARDECK_FUZZ_DIR:-$here/build-fuzz}
jobs=${VARDECK_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-$jobs}
all=(fuzz_backupfile fuzz_xmldocument fuzz_payload fuzz_scanframe)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

export CC=${FUZZ_CC:-clang}
export CXX=${FUZZ_CXX:-clang++}

cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARDECK_SANITIZE=ON \
    -DVARDECK_BUILD_FUZZERS=ON \
    -DVARDECK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/tests/data/sanitizers/lsan.supp:print_suppressions=0"

run_one() {
    local t=$1
    local corpus=$build/fuzz/corpus/$t findings=$build/fuzz/findings/$t
    local log=$build/fuzz/$t.log
    local maxlen=4096
    # Long lines matter to the backup file (a separator beyond 32767 characters).
    [ "$t" = fuzz_backupfile ] && maxlen=70000
    mkdir -p "$corpus" "$findings"
    if "$build/fuzz/$t" "$corpus" "$here/fuzz/corpus/$t" \
        -max_total_time="$seconds" -max_len="$maxlen" -timeout=25 -rss_limit_mb=3072 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
        echo "$t: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
        return 0
    fi
    echo "$t: FAILED, see $log"
    grep -E 'ERROR|check failed|Test unit written' "$log" | head -5
    return 1
}

status=0
running=0
pids=()
for t in "${targets[@]}"; do
    run_one "$t" &
    pids+=($!)
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
        running=$((running - 1))
    fi
done
for p in "${pids[@]}"; do
    wait "$p" || status=1
done
exit $status
