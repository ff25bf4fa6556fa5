// What a record command costs with its autosave, against the bare save of the same table
// measured in the same run: the command's own work must disappear beside the save (at most
// 1.1 times the save at 1M records).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_files.h"
#include "contact_data.h"

namespace {

using table::TClientDataSet;

std::string autosavePath() {
    static const std::string path = bench_support::benchFilePath("contacts-bench-test");
    return path;
}

void setRecordCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void BM_BareSave(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    for (auto _ : state)
        table.SaveToFile(autosavePath());
    std::filesystem::remove(autosavePath());
}
BENCHMARK(BM_BareSave)->Apply(setRecordCounts);

// Insert, then delete, each followed by its autosave: two commands per iteration, so the
// reference is two bare saves.
void BM_InsertAndDeleteWithAutosave(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    for (auto _ : state) {
        table.Insert();
        table.Fields[1].SetValue("best");
        table.Fields[2].SetValue("best");
        table.Post();
        table.SaveToFile(autosavePath());
        table.Delete();
        table.SaveToFile(autosavePath());
    }
    std::filesystem::remove(autosavePath());
}
BENCHMARK(BM_InsertAndDeleteWithAutosave)->Apply(setRecordCounts);

void BM_EditWithAutosave(benchmark::State& state) {
    TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, state.range(0));
    for (auto _ : state) {
        table.Edit();
        table.Fields[1].SetValue("test2");
        table.Fields[2].SetValue("test2");
        table.Post();
        table.SaveToFile(autosavePath());
    }
    std::filesystem::remove(autosavePath());
}
BENCHMARK(BM_EditWithAutosave)->Apply(setRecordCounts);

}  // namespace

BENCHMARK_MAIN();
