#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize, in a separate build with
# AddressSanitizer and UndefinedBehaviorSanitizer; with --scalar, the engine's tests in a
# separate build whose XML reader and writer take no SSE2 steps, so that the scalar path beside each
# wide step, which the processors that run the tests never take otherwise, is tested too.
# CONTACTS_WERROR=ON in the environment turns warnings into errors (CI does).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" build test

build="$root/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONTACTS_BUILD_TESTS=ON -DCONTACTS_BUILD_BENCH=ON
         -DCONTACTS_WERROR="${CONTACTS_WERROR:-OFF}")
if [ "${1:-}" = "--sanitize" ]; then
    build="$root/build-sanitize"
    options=(-DCMAKE_BUILD_TYPE=Debug -DCONTACTS_SANITIZE=ON -DCONTACTS_BUILD_TESTS=ON
             -DCONTACTS_BUILD_BENCH=OFF -DCONTACTS_WERROR="${CONTACTS_WERROR:-OFF}")
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "${1:-}" = "--scalar" ]; then
    build="$root/build-without-simd"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCONTACTS_WITHOUT_SIMD=ON -DCONTACTS_BUILD_UI=OFF -DCONTACTS_BUILD_TESTS=ON \
        -DCONTACTS_BUILD_BENCH=OFF -DCONTACTS_WERROR="${CONTACTS_WERROR:-OFF}" >/dev/null
    cmake --build "$build"
    (cd "$build" && ctest --output-on-failure -j "$(nproc)")
    exit 0
fi

cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
