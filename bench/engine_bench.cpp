// Record operations of the table engine at 10k, 100k and 1M records. Every operation must
// stay far below 20 µs at 1M and grow no faster than log n; a locate that scans the whole
// table (no match) must stay under 5 ms at 1M.

#include <benchmark/benchmark.h>

#include "contact_data.h"

namespace {

using table::TClientDataSet;

void setRecordCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
}

// Insert + post of a record that lands in the middle of the order, then its delete, so
// the table keeps its size. Reported per pair.
void BM_InsertPostThenDelete(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    for (auto _ : state) {
        table.Insert();
        table.Fields[1].SetValue("Contact 5000000");
        table.Fields[2].SetValue("best");
        table.Post();
        table.Delete();
    }
    benchmark::DoNotOptimize(table.Aggregates[0].Value());
}
BENCHMARK(BM_InsertPostThenDelete)->Apply(setRecordCounts);

// Edit + post that moves the record across the table and back.
void BM_EditPostMovingRecord(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    const char* names[] = {"Contact 9999999", "Contact 0000000"};
    int flip = 0;
    for (auto _ : state) {
        table.Edit();
        table.Fields[1].SetValue(names[flip ^= 1]);
        table.Fields[2].SetValue("test2");
        table.Post();
    }
}
BENCHMARK(BM_EditPostMovingRecord)->Apply(setRecordCounts);

// A locate that visits every record and finds nothing: the worst case.
void BM_LocateNoMatch(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Locate("Phone", "test2", table::loCaseInsensitive));
    }
}
BENCHMARK(BM_LocateNoMatch)->Apply(setRecordCounts);

// Reaching an arbitrary row, as the grid does when it paints.
void BM_ViewValueRandomRow(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    std::uint32_t row = 1;
    const auto rows = static_cast<std::uint32_t>(table.viewRowCount());
    for (auto _ : state) {
        row = row * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(table.viewValue(static_cast<int>(row % rows), 1));
    }
}
BENCHMARK(BM_ViewValueRandomRow)->Apply(setRecordCounts);

}  // namespace

BENCHMARK_MAIN();
