#!/usr/bin/env bash
# Formats the C++ sources with the root .clang-format.
#
#   scripts/format.sh           rewrite every tracked source in place
#   scripts/format.sh --check   change nothing; list the files that differ, exit 1 if any
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    # Includes name their folder ("store/DBClass.h"); only what the build
    # generates (ui_*.h, TestConfig.h, *.moc) is named alone.
    if bare=$(grep -nE '^\s*#\s*include\s+"[^/"]+"' "${files[@]}" | grep -vE '"(ui_[^"]*\.h|TestConfig\.h|[^"]*\.moc)"'); then
        echo "includes that do not name their folder:" >&2
        echo "$bare" >&2
        exit 1
    fi
    differ=()
    for f in "${files[@]}"; do
        clang-format --style=file "$f" | cmp -s - "$f" || differ+=("$f")
    done
    if [ ${#differ[@]} -gt 0 ]; then
        echo "clang-format would change ${#differ[@]} file(s):" >&2
        printf '  %s\n' "${differ[@]}" >&2
        echo "run scripts/format.sh" >&2
        exit 1
    fi
    exit 0
fi
clang-format --style=file -i "${files[@]}"
