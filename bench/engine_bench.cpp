// The table engine at 10k, 100k and 1M records (the changes also at 4M), on contact tables shaped
// like real ones (contact_data.h). Targets, each read from the table printed at the end:
//   - insert, edit, delete and moving the current record: under 20 µs, and at 4M at most
//     1.5 times the time at 1M (the column 4M/1M);
//   - Locate matching only the last record, under 5 ms at 1M: of a phone, fresh, after 100k
//     random edits, with every phone as long as the key and with a non-ASCII key; of a Latin
//     and of a Cyrillic name, each exactly and case-blind;
//   - the memory a table keeps after several opens of its file: at most 1.5 times the file;
//   - opening rows that are not in Name order: at most 1.3 times the same rows in order,
//     with names that repeat as in contact_data.h and with names all distinct.
// Each change also reports what a view listening to the table is told per change
// (notifications, and resets, which must be none). The machine's load varies: run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and read medians.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "dataset/dataset_listener.h"
#include "file/packet_file.h"

namespace {

using bench_support::ContactGenerator;
using table::TClientDataSet;

constexpr long kRecordCounts[] = {10'000, 100'000, 1'000'000};

void setRecordCounts(benchmark::internal::Benchmark* b) {
    for (long records : kRecordCounts)
        b->Arg(records);
}

// A change's cost at 4M against 1M is the growth of the structures alone: both lie far
// beyond the caches.
constexpr long kLargestTable = 4'000'000;

void setChangeCounts(benchmark::internal::Benchmark* b) {
    setRecordCounts(b);
    b->Arg(kLargestTable);
}

// Counts what the table tells a view, as the window's data source hears it.
class CountingListener : public table::TDataSetListener {
public:
    long notifications = 0;
    long resets = 0;

    void beginReset() override { ++resets, ++notifications; }
    void endReset() override { ++notifications; }
    void beginInsertRow(int) override { ++notifications; }
    void endInsertRow() override { ++notifications; }
    void beginRemoveRow(int) override { ++notifications; }
    void endRemoveRow() override { ++notifications; }
    void beginMoveRow(int, int) override { ++notifications; }
    void endMoveRow() override { ++notifications; }
    void rowChanged(int) override { ++notifications; }
    void currentChanged(int) override { ++notifications; }
    void stateChanged() override { ++notifications; }
};

// A table of state.range(0) records with a counting listener, and names to write drawn
// ahead of time so that drawing them is not measured.
struct Fixture {
    explicit Fixture(benchmark::State& state) {
        bench_support::openContacts(table, state.range(0));
        for (auto& name : names)
            name = generator.name();
        table.addListener(&listener);
    }
    ~Fixture() { table.removeListener(&listener); }

    const std::string& nextName() { return names[next++ % names.size()]; }
    int randomRow() { return static_cast<int>(generator.random()() % table.viewRowCount()); }
    void insertRecord(const std::string& name) {
        table.Insert();
        table.Fields[1].SetValue(name);
        table.Fields[2].SetValue("best");
        table.Post();
    }
    void deleteRandomRecord() {
        table.MoveTo(randomRow());
        table.Delete();
    }
    // After every kBatch changes, `restore` runs untimed and unheard to bring the table
    // back to its first size: every size then sees the same operations on a table of its own size,
    // rather than the 10k table tripling while the 1M one grows by 2%.
    template <class Restore>
    void keepSize(benchmark::State& state, Restore&& restore) {
        if (++changes % kBatch != 0)
            return;
        state.PauseTiming();
        const long notifications = listener.notifications;
        for (long i = 0; i < kBatch; ++i)
            restore();
        listener.notifications = notifications;  // what a change tells a view, restores aside
        state.ResumeTiming();
    }
    void report(benchmark::State& state) const {
        auto perChange = static_cast<double>(state.iterations());
        state.counters["notifications"] = static_cast<double>(listener.notifications) / perChange;
        state.counters["resets"] = static_cast<double>(listener.resets) / perChange;
    }

    static constexpr long kBatch = 1000;
    TClientDataSet table{"ClientDataSet1"};
    ContactGenerator generator{7};
    std::array<std::string, 4096> names;
    std::size_t next = 0;
    long changes = 0;
    CountingListener listener;
};

// Insert + post of a record with a random name: it lands anywhere in the order. Random
// records are deleted untimed between batches, so the table keeps its size.
void BM_Insert(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state) {
        f.insertRecord(f.nextName());
        f.keepSize(state, [&] { f.deleteRandomRecord(); });
    }
    f.report(state);
}
BENCHMARK(BM_Insert)->Apply(setChangeCounts)->Iterations(20'000);

// A grid click on a random row, then edit + post of that record to a random name: it
// moves anywhere in the order. Editing the current record over and over would keep that
// one record in the cache; a click costs a few nanoseconds (BM_MoveTo).
void BM_MoveToAndEdit(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state) {
        f.table.MoveTo(f.randomRow());
        f.table.Edit();
        f.table.Fields[1].SetValue(f.nextName());
        f.table.Fields[2].SetValue("test2");
        f.table.Post();
    }
    f.report(state);
}
BENCHMARK(BM_MoveToAndEdit)->Apply(setChangeCounts)->Iterations(20'000);

// A grid click on a random row.
void BM_MoveTo(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state)
        f.table.MoveTo(f.randomRow());
    f.report(state);
}
BENCHMARK(BM_MoveTo)->Apply(setChangeCounts);

// A grid click on a random row, then the delete of that record. Records with random names
// are inserted untimed between batches, so the table keeps its size.
void BM_MoveToAndDelete(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state) {
        f.deleteRandomRecord();
        f.keepSize(state, [&] { f.insertRecord(f.nextName()); });
    }
    f.report(state);
}
BENCHMARK(BM_MoveToAndDelete)->Apply(setChangeCounts)->Iterations(20'000);

// Gives the record in the last row `value` in `field` and returns the row it then stands in.
// Its slot stays the last, so a scan of the column in memory order reaches it last.
int setLast(TClientDataSet& table, int field, const std::string& value) {
    table.MoveTo(table.RecordCount() - 1);
    table.Edit();
    table.Fields[field].SetValue(value);
    table.Post();
    return table.RecNo();
}

// What a table has been through before it is searched.
enum class LocateCase { Fresh, AfterEdits, PhonesAsLongAsKey };

struct Search {
    int field;
    const char* value;  // the last record's
    const char* key;
    unsigned options;
};
constexpr unsigned kCaseBlind = table::loCaseInsensitive;
constexpr Search kPhone = {2, "Test2", "test2", kCaseBlind};

// Locate matching only the last record.
void BM_LocateLast(benchmark::State& state, LocateCase which, Search search) {
    Fixture f(state);
    table::TClientDataSet& t = f.table;
    if (which == LocateCase::AfterEdits) {
        // Edited records move, and their new text lies far from their old neighbours.
        for (int i = 0; i < 100'000; ++i) {
            t.MoveTo(f.randomRow());
            t.Edit();
            t.Fields[1].SetValue(f.nextName());
            t.Post();
        }
    }
    if (which == LocateCase::PhonesAsLongAsKey) {
        // Rewritten slot by slot, so the record layout stays as opened.
        for (int row = 0; row < t.RecordCount(); ++row) {
            t.MoveTo(row);
            t.Edit();
            t.Fields[2].SetValue(std::to_string(10'000 + row % 90'000));
            t.Post();
        }
    }
    const int row = setLast(t, search.field, search.value);
    const std::string field = t.Fields[search.field].FieldName();
    const table::Variant key(search.key);
    t.MoveTo(0);
    for (auto _ : state) {
        if (!t.Locate(field, key, search.options) || t.RecNo() != row)
            state.SkipWithError("Locate did not find the last record");
    }
}

// The searches, registered by main() under BM_LocateLast/<name>.
const struct {
    const char* name;
    LocateCase setup;
    Search search;
} kSearches[] = {
    {"Fresh", LocateCase::Fresh, kPhone},
    {"AfterEdits", LocateCase::AfterEdits, kPhone},
    {"PhonesAsLongAsKey", LocateCase::PhonesAsLongAsKey, kPhone},
    {"NonAsciiKey", LocateCase::Fresh, {2, "ТЕСТ2", "тест2", kCaseBlind}},
    {"LatinName", LocateCase::Fresh, {1, "Zoe Zimmermann", "Zoe Zimmermann", 0}},
    {"LatinNameCaseBlind", LocateCase::Fresh, {1, "Zoe Zimmermann", "ZOE ZIMMERMANN", kCaseBlind}},
    {"CyrillicName", LocateCase::Fresh, {1, "Ян Яковлева", "Ян Яковлева", 0}},
    {"CyrillicNameCaseBlind", LocateCase::Fresh, {1, "Ян Яковлева", "ЯН ЯКОВЛЕВА", kCaseBlind}},
};

// Reaching an arbitrary row, as the grid does when it paints.
void BM_ViewValueRandomRow(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.table.viewValue(f.randomRow(), 1));
}
BENCHMARK(BM_ViewValueRandomRow)->Apply(setRecordCounts);

// Opening a packet whose rows come in the order they were added (unsorted), against the
// same rows in Name order.
void BM_OpenPacket(benchmark::State& state, bool nameOrder) {
    const table::DataPacket packet = bench_support::contactPacket(state.range(0), nameOrder);
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TClientDataSet>("ClientDataSet1");
        schema::setUpContactTable(*table);
        table->SetData(packet);
        state.ResumeTiming();
        table->Open();
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenPacket, Unsorted, false)->Apply(setRecordCounts);
BENCHMARK_CAPTURE(BM_OpenPacket, NameOrder, true)->Apply(setRecordCounts);

// contactPacket(records) with every name made distinct by a number after it, as in a file
// where names repeat little; in Name order when `nameOrder`.
table::DataPacket distinctNamePacket(long records, bool nameOrder) {
    table::DataPacket packet = bench_support::contactPacket(records);
    std::vector<table::Slot> order = packet.order.toVector();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // 7919 is prime, so this numbers the records in a scattered order, each once.
        std::string name(packet.rows.string(order[i], 1));
        name += " " + std::to_string(i * 7919 % order.size());
        packet.rows.setString(order[i], 1, name);
    }
    if (nameOrder) {
        bench_support::sortByName(packet.rows, order);
        packet.order.assign(order);
    }
    return packet;
}

// A file of contactPacket(records, nameOrder), or of distinctNamePacket, in the temporary
// folder, removed with it.
class ContactFile : public bench_support::PacketFile {
public:
    ContactFile(long records, bool nameOrder, bool distinctNames = false)
        : PacketFile("contacts-engine-bench-" + std::to_string(records) +
                         (nameOrder ? "-sorted" : "-unsorted") + (distinctNames ? "-distinct" : ""),
                     distinctNames ? distinctNamePacket(records, nameOrder)
                                   : bench_support::contactPacket(records, nameOrder)) {}
};

// The whole open of a file, read and parsed, whose rows come in the order they were added
// (unsorted), against the same rows in Name order.
void BM_OpenFile(benchmark::State& state, bool nameOrder, bool distinctNames) {
    const ContactFile file(state.range(0), nameOrder, distinctNames);
    bench_support::timeLoadFromFile(state, file.path());
}
void setFileCases(benchmark::internal::Benchmark* b) {
    setRecordCounts(b);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_OpenFile, Unsorted, false, false)->Apply(setFileCases);
BENCHMARK_CAPTURE(BM_OpenFile, NameOrder, true, false)->Apply(setFileCases);
BENCHMARK_CAPTURE(BM_OpenFile, DistinctUnsorted, false, true)->Apply(setFileCases);
BENCHMARK_CAPTURE(BM_OpenFile, DistinctNameOrder, true, true)->Apply(setFileCases);

std::size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap a window's table keeps after opening the same file several times, per byte of
// the file.
void BM_KeptAfterOpens(benchmark::State& state) {
    const std::string path =
        bench_support::benchFilePath("contacts-engine-bench-" + std::to_string(state.range(0)));
    {
        TClientDataSet writer("ClientDataSet1");
        bench_support::openContacts(writer, state.range(0));
        writer.SaveToFile(path);
    }
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
    double kept = 0;
    for (auto _ : state) {
        std::size_t before = heapInUse();
        {
            TClientDataSet table("ClientDataSet1");
            schema::setUpContactTable(table);
            for (int open = 0; open < 3; ++open)
                table.LoadFromFile(path);
            kept = static_cast<double>(heapInUse() - before);
        }
    }
    state.counters["kept_per_file_byte"] = kept / fileBytes;
    std::filesystem::remove(path);
}
BENCHMARK(BM_KeptAfterOpens)->Apply(setRecordCounts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps every run (the median of repetitions, if any) and prints the targets' figures.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                results_[run.run_name.str()] = run;
        }
    }

    void printTargets() const {
        std::printf("\n%-34s %12s %12s %12s %12s %8s %8s\n", "µs per change", "10k", "100k", "1M",
                    "4M", "1M/10k", "4M/1M");
        for (const char* name :
             {"BM_Insert", "BM_MoveToAndEdit", "BM_MoveTo", "BM_MoveToAndDelete"}) {
            std::printf("%-34s %12.3f %12.3f %12.3f %12.3f %8.2f %8.2f\n", name,
                        micros(name, 10'000), micros(name, 100'000), micros(name, 1'000'000),
                        micros(name, kLargestTable), micros(name, 1'000'000) / micros(name, 10'000),
                        micros(name, kLargestTable) / micros(name, 1'000'000));
        }
        std::printf("\n%-34s %12s %12s %12s\n", "ms per Locate", "10k", "100k", "1M");
        for (const auto& search : kSearches) {
            const std::string name = std::string("BM_LocateLast/") + search.name;
            std::printf("%-34s %12.3f %12.3f %12.3f\n", name.c_str(), micros(name, 10'000) / 1e3,
                        micros(name, 100'000) / 1e3, micros(name, 1'000'000) / 1e3);
        }
        std::printf("\n%-34s %12s %12s %12s\n", "ratio", "10k", "100k", "1M");
        std::printf("%-34s", "open unsorted / open in order");
        for (long records : kRecordCounts) {
            std::printf(" %12.2f", micros("BM_OpenPacket/Unsorted", records) /
                                       micros("BM_OpenPacket/NameOrder", records));
        }
        std::printf("\n%-34s", "open file unsorted / in order");
        for (long records : kRecordCounts) {
            std::printf(" %12.2f", micros("BM_OpenFile/Unsorted", records) /
                                       micros("BM_OpenFile/NameOrder", records));
        }
        std::printf("\n%-34s", "same, names all distinct");
        for (long records : kRecordCounts) {
            std::printf(" %12.2f", micros("BM_OpenFile/DistinctUnsorted", records) /
                                       micros("BM_OpenFile/DistinctNameOrder", records));
        }
        std::printf("\n%-34s", "kept after 3 opens / file");
        for (long records : kRecordCounts)
            std::printf(" %12.2f", counter("BM_KeptAfterOpens", records, "kept_per_file_byte"));
        std::printf("\n");
    }

private:
    const Run* find(const std::string& name, long records) const {
        std::string prefix = name + "/" + std::to_string(records);
        for (const auto& [runName, run] : results_) {
            if (runName.starts_with(prefix) &&
                (runName.size() == prefix.size() || runName[prefix.size()] == '/'))
                return &run;
        }
        return nullptr;
    }
    double micros(const std::string& name, long records) const {
        const Run* run = find(name, records);
        return run ? run->GetAdjustedRealTime() * 1e6 /
                         benchmark::GetTimeUnitMultiplier(run->time_unit)
                   : 0.0;
    }
    double counter(const std::string& name, long records, const char* which) const {
        const Run* run = find(name, records);
        return run ? double(run->counters.at(which)) : 0.0;
    }

    std::map<std::string, Run> results_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const auto& search : kSearches) {
        benchmark::RegisterBenchmark((std::string("BM_LocateLast/") + search.name).c_str(),
                                     BM_LocateLast, search.setup, search.search)
            ->Apply(setRecordCounts);
    }
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTargets();
    benchmark::Shutdown();
}
