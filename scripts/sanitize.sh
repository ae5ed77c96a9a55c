#!/usr/bin/env bash
# Builds the programs and the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own and runs the whole suite.
#
#   scripts/sanitize.sh            configure, build, run every test
#   scripts/sanitize.sh -R store   extra arguments go to ctest
#
# VARDECK_ASAN_DIR   build folder (default build-asan)
# VARDECK_JOBS       parallel compile and test jobs (default: number of cores)
# CC, CXX            compilers (default gcc, g++)
#
# Exits non-zero when the build fails, a test fails, or a sanitizer reports.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VARDECK_ASAN_DIR:-$here/build-asan}
jobs=${VARDECK_JOBS:-$(nproc 2>/dev/null || echo 2)}
suppressions=$here/tests/data/sanitizers

export CC=${CC:-gcc}
export CXX=${CXX:-g++}

cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DVARDECK_SANITIZE=ON \
    -DVARDECK_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

# Every report ends the process with a failure; leaks are looked for, with
# the libraries' own one-time allocations (fontconfig, X, the ODBC driver
# manager and drivers) suppressed by name.
# strict_string_checks stays off: libxkbcommon (every Qt window on X) calls
# strndup on names that are not NUL-terminated, which is correct use.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:check_initialization_order=1:detect_odr_violation=0:exitcode=86:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
# The ODBC driver manager loads its installer library for each connection
# and unloads it again, so by the leak check its cache's allocations belong
# to no library and no suppression could name them. Loaded from the start,
# it stays, and its name is there to match.
export LD_PRELOAD=${LD_PRELOAD:+$LD_PRELOAD:}libodbcinst.so.2

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900 "$@"
