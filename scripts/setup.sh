#!/usr/bin/env bash
# Sets up, builds and runs the system on Debian 12.
#
#   scripts/setup.sh run    install what is missing, build, start Vardeck
#   scripts/setup.sh test   install what is missing, build (the benchmarks too,
#                           without running them), run the whole suite
#   scripts/setup.sh package  install what is missing, build, make the Debian package
#
# Both are safe to run again: packages already present are not fetched, and
# the build folder is reused.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VARDECK_BUILD_DIR:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql libqt6svg6 libgl-dev
    unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3
    libzxing-dev libx11-dev libsqlite3-dev
    fonts-noto-cjk
    xvfb xauth poppler-utils ghostscript xdotool
    postgresql-15 postgresql-client-15 pgbouncer
    clang libclang-rt-14-dev
    ccache clang-format clang-tidy
    lintian
    qt6-translations-l10n
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    # Node runs the print tests' second PDF417 reader; a Node installed
    # otherwise (with its own npm) serves as well.
    command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The print tests' second PDF417 reader (tests/print/js): its packages from
# the npm registry, once.
install_test_readers() {
    local js="$here/tests/print/js"
    if [ ! -d "$js/node_modules/@zxing/library" ] || [ ! -d "$js/node_modules/pngjs" ]; then
        (cd "$js" && npm install --no-save --no-audit --no-fund --no-package-lock)
    fi
}

configure_and_build() {
    # CI turns warnings into errors; a dealer's or developer's build does not.
    local werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDECK_WERROR=$werror "$@"
    cmake --build "$build" -j "$jobs"
}

case "${1:-}" in
run)
    install_packages
    configure_and_build
    exec "$build/bin/Vardeck"
    ;;
test)
    install_packages
    install_test_readers
    configure_and_build
    # A benchmark that no longer compiles is found with the change that broke it.
    cmake --build "$build" -j "$jobs" --target bench-build
    cd "$build"
    ctest --output-on-failure -j "$jobs"
    ;;
package)
    install_packages
    configure_and_build
    (cd "$build" && cpack -G DEB)
    ls "$build"/*.deb
    ;;
deps)
    install_packages
    install_test_readers
    ;;
*)
    echo "usage: $0 run|test|package|deps" >&2
    exit 2
    ;;
esac
