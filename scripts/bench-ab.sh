#!/usr/bin/env bash
# The A/B figure of one speed device (bench/README.md): the same benchmarks from ./build, with
# the device, and from build-ab/DEVICE, built without it, run in turn for ROUNDS rounds
# (starting with the other build each round) so that both see the same load. Prints each
# benchmark's median over the rounds' medians, with and without, and without/with.
#
#   scripts/bench-ab.sh DEVICE [ROUNDS] [BENCH FILTER]...
#
# PIN=C runs every benchmark pinned to the cores C (taskset -c C: one core for the one-core
# figure, or a set such as 7-13); unset, they run on all cores.
#
# DEVICE and the benchmarks it is measured on (BENCH FILTER pairs replace them):
#   reader-simd              file_bench  BM_OpenFile, BM_LoadFromFile against BM_PugixmlParse
#   writer-simd              save_bench  BM_Save, BM_MakeXml against BM_WriteFsyncRenameFlush;
#                            autosave_bench  BM_EditWithAutosave against BM_BareSave
#   workers                  engine_bench BM_OpenFile; file_bench BM_OpenFile, BM_LoadFromFile
#   block-regions            engine_bench BM_Insert, BM_MoveToAndEdit, BM_MoveToAndDelete at 1M
#                            and 4M, BM_OpenFile; autosave_bench at 1M; file_bench BM_LoadFromFile
#   name-table-prefetch      open_shapes_bench BM_Open of 100k unknown parameters, index
#                            definitions in either spelling and fields
#   key-spreading            engine_bench BM_OpenFile of 1M distinct names and of 1M names
#                            that repeat, both out of Name order
#   save-thread              save_bench  BM_Save against BM_WriteFsyncRenameFlush at 1M and
#   save-write-back          10M; autosave_bench  BM_EditWithAutosave against BM_BareSave
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
device="${1:?usage: $0 DEVICE [ROUNDS] [BENCH FILTER]...}"
rounds="${2:-3}"
shift $(($# < 2 ? $# : 2))

declare -A option=(
    [reader-simd]=CONTACTS_WITHOUT_READER_SIMD
    [writer-simd]=CONTACTS_WITHOUT_WRITER_SIMD
    [workers]=CONTACTS_WITHOUT_WORKERS
    [block-regions]=CONTACTS_WITHOUT_BLOCK_REGIONS
    [name-table-prefetch]=CONTACTS_WITHOUT_NAME_TABLE_PREFETCH
    [key-spreading]=CONTACTS_WITHOUT_KEY_SPREADING
    [save-thread]=CONTACTS_WITHOUT_SAVE_THREAD
    [save-write-back]=CONTACTS_WITHOUT_SAVE_WRITE_BACK
)
declare -A benches=(
    [reader-simd]="file_bench BM_OpenFile/|BM_LoadFromFile/|BM_PugixmlParse/"
    [writer-simd]="save_bench BM_Save/|BM_MakeXml/|BM_WriteFsyncRenameFlush/ autosave_bench BM_EditWithAutosave/|BM_BareSave/"
    [workers]="engine_bench BM_OpenFile/ file_bench BM_OpenFile/|BM_LoadFromFile/|BM_PugixmlParse/"
    [key-spreading]="engine_bench BM_OpenFile/(DistinctUnsorted|Unsorted)/1000000"
    [save-thread]="save_bench (BM_Save|BM_WriteFsyncRenameFlush)/(1000000|10000000)\$ autosave_bench BM_EditWithAutosave/|BM_BareSave/"
    [save-write-back]="save_bench (BM_Save|BM_WriteFsyncRenameFlush)/(1000000|10000000)\$ autosave_bench BM_EditWithAutosave/|BM_BareSave/"
    [name-table-prefetch]="open_shapes_bench BM_Open/(unknown_parameters|index_parameter|index_elements|fields)/100000\$"
    [block-regions]="engine_bench BM_(Insert|MoveToAndEdit|MoveToAndDelete)/(1000000|4000000)/|BM_OpenFile/(Unsorted|NameOrder)/1000000 autosave_bench /1000000 file_bench BM_LoadFromFile/1000000|BM_PugixmlParse/1000000"
)
if [ -z "${option[$device]:-}" ]; then
    echo "unknown device '$device'; one of: ${!option[*]}" >&2
    exit 2
fi
# shellcheck disable=SC2206
pairs=(${@:-${benches[$device]}})

with="$root/build"
without="$root/build-ab/$device"
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONTACTS_BUILD_TESTS=OFF
        -DCONTACTS_BUILD_BENCH=ON -DCONTACTS_BUILD_UI=OFF)
cmake -S "$root" -B "$with" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONTACTS_BUILD_BENCH=ON \
    >/dev/null
cmake -S "$root" -B "$without" "${common[@]}" "-D${option[$device]}=ON" >/dev/null
targets=()
for ((i = 0; i < ${#pairs[@]}; i += 2)); do targets+=("${pairs[i]}"); done
nice -n 15 cmake --build "$with" -j 6 --target "${targets[@]}" >/dev/null
nice -n 15 cmake --build "$without" -j 6 --target "${targets[@]}" >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
pin=()
if [ -n "${PIN:-}" ]; then pin=(taskset -c "$PIN"); fi
run() {  # run BUILD NAME BENCH FILTER ROUND
    "${pin[@]}" "$1/bench/$3" --benchmark_filter="$4" --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$2.$3.$5.json" --benchmark_out_format=json >/dev/null 2>&1
}
for ((round = 0; round < rounds; ++round)); do
    for ((i = 0; i < ${#pairs[@]}; i += 2)); do
        if ((round % 2 == 0)); then
            run "$with" with "${pairs[i]}" "${pairs[i + 1]}" "$round"
            run "$without" without "${pairs[i]}" "${pairs[i + 1]}" "$round"
        else
            run "$without" without "${pairs[i]}" "${pairs[i + 1]}" "$round"
            run "$with" with "${pairs[i]}" "${pairs[i + 1]}" "$round"
        fi
    done
done

echo "$device${PIN:+ (pinned to cores $PIN)}: medians over $rounds rounds of 5 repetitions, real time in ms (4 significant digits)"
python3 - "$out" <<'EOF'
import glob, json, os, statistics, sys
medians = {}  # (benchmark, side) -> [ms per round]
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    side = os.path.basename(path).split(".")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        medians.setdefault((b["run_name"], side), []).append(b["real_time"] * scale)
names = sorted({name for name, _ in medians}, key=lambda n: (n.rsplit("/", 1)[0], int(n.rsplit("/", 1)[1]) if n.rsplit("/", 1)[1].isdigit() else 0))
print(f"{'benchmark':44} {'with':>10} {'without':>10} {'without/with':>13}")
for name in names:
    a = statistics.median(medians.get((name, "with"), [float("nan")]))
    b = statistics.median(medians.get((name, "without"), [float("nan")]))
    print(f"{name:44} {a:10.4g} {b:10.4g} {b / a:13.2f}")
EOF
