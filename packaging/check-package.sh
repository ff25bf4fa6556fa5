#!/usr/bin/env bash
# Checks what a build folder installs and packages, as the test app.PackageIsClean does:
# `cmake --install` puts a stripped program in place; the Debian package that cpack makes
# passes lintian with no error or warning; the desktop entry it carries passes
# desktop-file-validate; its AppStream metadata passes `appstreamcli validate-tree
# --pedantic` without a single remark (which also finds the desktop entry under the
# component ID); the icon the entry names is installed at each size; and the installed
# manual page says what each locale variable changes and names a file format description
# that the package installs. Usage:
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
# Each variable's entry (its .TP header line and the text under it, up to the next entry).
manual="$(zcat "$work"/root/usr/share/man/man1/contacts-table.1.gz)"
entry() { awk -v name="$1" '/^\.(TP|SH)/ { on = 0 } on { print } /^\.BR? / && index($0, name) { on = 1 }' <<<"$manual"; }
for pair in "LC_COLLATE:Name" "LC_TIME:dates and times" "LC_NUMERIC:decimal sign" \
            "LC_MONETARY:currency sign" "LC_MESSAGES:Qt's own texts"; do
    if ! entry "${pair%%:*}" | tr '\n' ' ' | grep -q "${pair#*:}"; then
        echo "FAILED: the manual page does not say that ${pair%%:*} changes ${pair#*:}"
        exit 1
    fi
done
format="$(grep -o '/usr/share/doc/[^ ]*file-format[^ ]*' <<<"$manual" | head -n 1)"
if [ -z "$format" ] || [ ! -f "$work/root$format" ]; then
    echo "FAILED: the manual page names no file format description that the package installs"
    exit 1
fi
echo "the package, its desktop entry, its AppStream metadata and its manual page are clean"
