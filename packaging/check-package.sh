#!/usr/bin/env bash
# Checks what a build folder installs and packages, as the test app.PackageIsClean does:
# `cmake --install` puts a stripped program in place; the Debian package that cpack makes
# passes lintian with no error or warning; the desktop entry it carries passes
# desktop-file-validate; its AppStream metadata passes `appstreamcli validate-tree
# --pedantic` without a single remark (which also finds the desktop entry under the
# component ID); and the icon the entry names is installed at each size. Usage:
# check-package.sh BUILD_FOLDER. Leaves nothing behind.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
program="$work/prefix/bin/contacts-table"
if ! file -b "$program" | grep -q ', stripped'; then
    echo "FAILED: cmake --install left the program unstripped: $(file -b "$program")"
    exit 1
fi

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=("$work"/package/*.deb)
echo "checking ${deb[0]##*/}"
lintian_status=0
report="$(lintian --fail-on error,warning --display-info "${deb[0]}" 2>&1)" || lintian_status=$?
grep -v '^running with root' <<<"$report" || true
if [ "$lintian_status" -ne 0 ]; then
    echo "FAILED: lintian reports errors or warnings"
    exit 1
fi
dpkg-deb -x "${deb[0]}" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop

report="$(appstreamcli validate-tree --pedantic --no-net "$work/root" 2>&1)" || true
if grep -q '^ *[EWIP]: ' <<<"$report"; then
    echo "$report"
    echo "FAILED: appstreamcli has remarks on the installed metadata"
    exit 1
fi
icon="$(sed -n 's/^Icon=//p' "$work"/root/usr/share/applications/*.desktop)"
for size in scalable/apps/"$icon".svg 48x48/apps/"$icon".png 256x256/apps/"$icon".png; do
    if [ ! -f "$work/root/usr/share/icons/hicolor/$size" ]; then
        echo "FAILED: the desktop entry's icon $icon is not installed as hicolor/$size"
        exit 1
    fi
done
echo "the package, its desktop entry and its AppStream metadata are clean"
