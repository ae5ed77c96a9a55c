#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it as a
# dealer's machine would see it: the files it holds, the dependencies it
# declares, and that the programs unpacked from it find every library and run.
#
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/Vardeck ./usr/bin/Selvane ./usr/bin/vardeck-cli \
         ./usr/share/vardeck/help/index.html \
         ./usr/share/applications/vardeck.desktop ./usr/share/applications/selvane.desktop \
         ./usr/share/icons/hicolor/scalable/apps/vardeck.svg ./usr/share/icons/hicolor/scalable/apps/selvane.svg; do
    grep -qx "$f" <<<"$contents" || fail "the package does not hold $f"
done
grep -q '^\./usr/lib/vardeck/libCommon\.so\.[0-9]' <<<"$contents" || fail "the package does not hold libCommon"
if grep -q '/libCommon\.so$' <<<"$contents"; then fail "the package holds a development link"; fi
if grep -Eq '/(tst_|bench_|fuzz_)' <<<"$contents"; then fail "the package holds test programs"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6sql6-sqlite libqt6sql6-odbc unixodbc \
         fonts-noto-cjk qt6-translations-l10n; do
    grep -q "\b$d\b" <<<"$depends" || fail "Depends does not name $d: $depends"
done

for desktop in vardeck selvane; do
    entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$desktop.desktop")
    grep -qx "Icon=$desktop" <<<"$entry" || fail "$desktop.desktop names no icon"
done

dpkg-deb -x "$deb" "$work/root"
for p in Vardeck Selvane vardeck-cli; do
    missing=$(env -u LD_LIBRARY_PATH ldd "$work/root/usr/bin/$p" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$p does not find: $missing"
done

data="$work/data"
mkdir -p "$data"
env -u LD_LIBRARY_PATH "$work/root/usr/bin/vardeck-cli" --data "$data" add-enterprise 甲汽车销售公司 地址 0100 \
    110108123456789 111010800 银行 6222 5261 173 >/dev/null || fail "the unpacked vardeck-cli cannot add a dealer"
env -u LD_LIBRARY_PATH "$work/root/usr/bin/vardeck-cli" --data "$data" enterprises | grep -q 甲汽车销售公司 \
    || fail "the unpacked vardeck-cli does not list the dealer"
echo "package checked"
