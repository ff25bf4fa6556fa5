#!/usr/bin/env bash
# Builds the program and starts it: only what building and running need is installed, and
# only the program is built (no tests, no benchmarks). Arguments are passed on; the
# program ignores them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCONTACTS_BUILD_TESTS=OFF -DCONTACTS_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target contacts
exec "$root/build/app/contacts-table" "$@"
