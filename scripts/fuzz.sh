#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, and runs each for SECONDS (default 60): the table-file reader's, seeded from the
# test files in tests/data and the extra seeds in fuzz/corpus, then the one that saves what a
# table holds after the operations its input gives. JOBS (default 1) parallel workers. Exits
# non-zero when a fuzzer finds a crash, a leak, a hang or a broken property; the input is left
# in build-fuzz/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
jobs="${JOBS:-1}"
"$root/scripts/install-deps.sh" build fuzz

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCONTACTS_BUILD_FUZZ=ON -DCONTACTS_BUILD_UI=OFF -DCONTACTS_BUILD_TESTS=OFF \
    -DCONTACTS_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    >/dev/null
cmake --build "$build" --target packet_reader_fuzz dataset_save_fuzz

# New inputs go to a working corpus, so that the checked-in seeds stay as they are.
corpus="$build/corpus"
mkdir -p "$corpus"
cd "$build"
common=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
    common+=(-fork="$jobs")
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/packet_reader_fuzz" "${common[@]}" -max_len=16384 -dict="$root/fuzz/packet.dict" \
    "$corpus" "$root/fuzz/corpus" "$root/tests/data/good" "$root/tests/data/bad"
mkdir -p "$build/corpus-dataset"
"$build/fuzz/dataset_save_fuzz" "${common[@]}" -max_len=4096 "$build/corpus-dataset"
