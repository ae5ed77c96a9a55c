#!/usr/bin/env bash
# Renews tests/test-times.txt, the seconds each test took, from ctest's own
# record of a build folder's runs. The "slow" and "fast" labels follow that
# file (tests/CMakeLists.txt), so renew it after a full run of the suite.
#
#   scripts/test-times.sh [BUILD_DIR [COST_FILE]]
#
# BUILD_DIR    the configured build folder whose tests are listed (default build)
# COST_FILE    ctest's record to read (default BUILD_DIR/Testing/Temporary/
#              CTestCostData.txt); another folder's, such as CI's, serves too
#
# ctest keeps the average of each test's runs. A test the record lacks keeps
# its old figure; a test the build folder no longer has is dropped.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
costs=${2:-$build/Testing/Temporary/CTestCostData.txt}
times=$here/tests/test-times.txt

if [ ! -f "$costs" ]; then
    echo "no record of a test run in $costs: run ctest in $build first" >&2
    exit 1
fi
known=$(cd "$build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: *//p')
if [ -z "$known" ]; then
    echo "$build lists no tests: configure it first" >&2
    exit 1
fi

new=$(mktemp)
trap 'rm -f "$new"' EXIT
{
    cat <<'EOF'
# Seconds each test took, the average of its runs as ctest records them.
# Written by scripts/test-times.sh after a full run; tests/CMakeLists.txt
# labels a test "slow" or "fast" by its figure here.
EOF
    # The known tests, then the old figures, then ctest's record (its lines
    # up to "---", failed tests after it): the last figure wins. A test that
    # never passed there has a count of runs of 0 and no figure.
    old=/dev/null
    [ -f "$times" ] && old=$times
    awk -v old="$old" -v costs="$costs" '
        FILENAME == "-" { known[$1] = 1; next }
        FILENAME == old && /^[A-Za-z0-9_]+ [0-9.]+$/ { secs[$1] = $2; next }
        FILENAME == costs && /^---/ { done = 1 }
        FILENAME == costs && !done && NF == 3 && $2 > 0 { secs[$1] = sprintf("%.1f", $3) }
        END { for (t in secs) if (t in known) print t, secs[t] }' \
        - "$old" "$costs" <<<"$known" | LC_ALL=C sort
} >"$new"
mv "$new" "$times"
trap - EXIT
echo "wrote $times"
