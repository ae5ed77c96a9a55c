#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it as a
# dealer's machine would see it: the files it holds, the dependencies it
# declares, what lintian says of it (no error, no warning), that the programs
# unpacked from it find every library and run, and that they keep no data
# beside themselves.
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

# Debian's own judgement first: every error and warning fails the package.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
cat "$work/lintian.log"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/Vardeck ./usr/bin/Selvane ./usr/bin/vardeck-cli \
         ./usr/share/vardeck/help/index.html \
         ./usr/share/doc/vardeck/copyright ./usr/share/doc/vardeck/changelog.gz \
         ./usr/share/man/man1/Vardeck.1.gz ./usr/share/man/man1/Selvane.1.gz ./usr/share/man/man1/vardeck-cli.1.gz \
         ./usr/share/applications/vardeck.desktop ./usr/share/applications/selvane.desktop \
         ./usr/share/icons/hicolor/scalable/apps/vardeck.svg ./usr/share/icons/hicolor/scalable/apps/selvane.svg; do
    grep -qx "$f" <<<"$contents" || fail "the package does not hold $f"
done
grep -Eq '^\./usr/lib/([a-z0-9_-]+/)?vardeck/libCommon\.so\.[0-9]' <<<"$contents" || fail "the package does not hold libCommon"
if grep -q '/libCommon\.so$' <<<"$contents"; then fail "the package holds a development link"; fi
if grep -Eq '/(tst_|bench_|fuzz_)' <<<"$contents"; then fail "the package holds test programs"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6sql6-sqlite libqt6sql6-odbc libqt6svg6 unixodbc \
         fonts-noto-cjk qt6-translations-l10n; do
    grep -q "\b$d\b" <<<"$depends" || fail "Depends does not name $d: $depends"
done
grep -q '\bxdg-utils\b' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends does not name xdg-utils"

# The manual page of vardeck-cli holds every subcommand of its --help.
page=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/vardeck-cli.1.gz | gzip -dc)

for desktop in vardeck selvane; do
    entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$desktop.desktop")
    grep -qx "Icon=$desktop" <<<"$entry" || fail "$desktop.desktop names no icon"
done

dpkg-deb -x "$deb" "$work/root"
for p in Vardeck Selvane vardeck-cli; do
    missing=$(env -u LD_LIBRARY_PATH ldd "$work/root/usr/bin/$p" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$p does not find: $missing"
done

# The subcommands are the lines before the exit statuses' paragraph.
while read -r first _; do
    [ "$first" = "usage:" ] && continue
    grep -qF "  $(sed 's/-/\\-/g' <<<"$first")" <<<"$page" || fail "the manual page of vardeck-cli lacks $first"
done < <(env -u LD_LIBRARY_PATH "$work/root/usr/bin/vardeck-cli" --help | sed '/^exit status:/,$d')
grep -qF 'exit status: 0 done' <<<"$page" || fail "the manual page of vardeck-cli lacks the exit statuses"

# An installed program keeps no data beside itself, even where a Data folder
# is there (an older version run as root made one) and can be written: the
# clerk's own folder holds it, or, for root, nothing is done.
mkdir -p "$work/root/usr/bin/Data" "$work/home"
status=0
env -u LD_LIBRARY_PATH -u VARDECK_DATA_DIR -u VARDECK_DATABASE -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
    HOME="$work/home" XDG_CONFIG_DIRS="$work/etc" \
    "$work/root/usr/bin/vardeck-cli" add-enterprise 乙汽车销售公司 地址 0100 110108123456780 111010800 银行 6222 5261 173 \
    >/dev/null 2>"$work/stale.err" || status=$?
[ -z "$(ls -A "$work/root/usr/bin/Data")" ] || fail "the installed vardeck-cli wrote beside itself"
if [ "$(id -u)" -eq 0 ]; then
    [ "$status" -eq 1 ] && grep -q -- '--data' "$work/stale.err" || fail "root's vardeck-cli did not ask for --data"
else
    [ "$status" -eq 0 ] || { cat "$work/stale.err" >&2; fail "the installed vardeck-cli cannot add a dealer"; }
    [ -f "$work/home/.local/share/vardeck/Data/Enterprise.dbf" ] || fail "the dealer is not in the clerk's folder"
fi

data="$work/data"
mkdir -p "$data"
env -u LD_LIBRARY_PATH "$work/root/usr/bin/vardeck-cli" --data "$data" add-enterprise 甲汽车销售公司 地址 0100 \
    110108123456789 111010800 银行 6222 5261 173 >/dev/null || fail "the unpacked vardeck-cli cannot add a dealer"
env -u LD_LIBRARY_PATH "$work/root/usr/bin/vardeck-cli" --data "$data" enterprises | grep -q 甲汽车销售公司 \
    || fail "the unpacked vardeck-cli does not list the dealer"
echo "package checked"
