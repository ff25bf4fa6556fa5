#!/usr/bin/env bash
# Checks what a build folder installs and packages, as the test app.PackageIsClean does:
# `cmake --install` puts a stripped program in place; the Debian package that cpack makes
# passes lintian with no error or warning, and the desktop entry it carries passes
# desktop-file-validate. Usage: check-package.sh BUILD_FOLDER. Leaves nothing behind.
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
lintian --fail-on error,warning --display-info "${deb[0]}" 2>&1 | grep -v '^running with root' || true
lintian --fail-on error,warning "${deb[0]}" >/dev/null 2>&1 || {
    echo "FAILED: lintian reports errors or warnings"
    exit 1
}
dpkg-deb -x "${deb[0]}" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
echo "the package and its desktop entry are clean"
