#!/usr/bin/env bash
# Builds the Debian package from a fresh clone: installs what building and packaging need,
# builds the program and its documents in build/, makes build/contacts-table_*.deb with
# cpack and checks it with lintian (no error, no warning). A build folder that
# ./scripts/start.sh or ./scripts/test.sh made is reused as it is configured.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" build package
build="$root/build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" >/dev/null
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCONTACTS_BUILD_TESTS=OFF -DCONTACTS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target contacts  # its documents with it
(cd "$build" && cpack >/dev/null)
deb=("$build"/contacts-table_*.deb)
if ! report="$(lintian --fail-on error,warning "${deb[0]}" 2>&1)"; then
    grep -v '^running with root' <<<"$report" >&2
    echo "FAILED: lintian reports errors or warnings on ${deb[0]##*/}" >&2
    exit 1
fi
echo "made ${deb[0]#"$root"/}"
