// Locate on the Phone field of 1M and 10M contacts with phones of one format
// ("+7 9NN NNN-NN-NN"), against the reference measured in the same run: memchr over the same
// phones' bytes laid end to end, for a byte none holds. Every measured search, and every
// reference, starts with the caches cold: 256 MB are written, untimed, before each.
//
// BM_LocatePhone/Fresh and /AfterEdits: the key of the common length held by one record, last
// in Name order and last in memory, on a freshly opened table and after 10,000 random edits
// of Names and Phones. BM_LocatePhone/Poisk: the window's search for "test2", held by none.
// BM_LocateHolders/<k>/End and /Spread: the same key held by k records (1, 32, 33, 1000), the
// last k of the order or spread through it evenly, the last one last; BM_LocateOne/<k>/End
// and /Spread: the key held by one record alone, standing where the first of those k stands.
// Rows come in another program's order, so memory order and Name order differ, as in a file
// this program did not write. Run with --benchmark_repetitions=5: the medians, their ranges
// and the ratios of medians are printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contact_data.h"
#include "dataset/client_dataset.h"
#include "dataset/locate_options.h"
#include "median_reporter.h"
#include "schema/contact_table.h"

namespace {

using table::TClientDataSet;

constexpr int kPhoneField = 2;
constexpr int kNameField = 1;
// Of the common length and format, and of an operator code no generated phone has.
const char* const kKey = "+7 999 123-45-67";
// A Name that the desktop's collation puts after every generated one.
const char* const kLastName = "Яяя Яяяяя";

// Writes enough bytes to push the searched data out of every cache.
void coolCaches() {
    // Plain stores: a large memset would write past the caches and leave them as they were.
    static std::vector<unsigned char> bytes(std::size_t{256} << 20);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(byte + 1);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
}

void setPhone(TClientDataSet& t, int row, const std::string& phone) {
    t.MoveTo(row);
    t.Edit();
    t.Fields[kPhoneField].SetValue(phone);
    t.Post();
}

// One table at a time, as a benchmark asks for it: 10M contacts take about a gigabyte.
struct OpenContacts {
    long records = 0;
    bool edited = false;
    std::unique_ptr<TClientDataSet> table;
    std::string phoneBytes;  // every phone, laid end to end
    int keyRow = -1;         // the row of the one record holding kKey
};

OpenContacts& contacts(long records, bool edited) {
    static OpenContacts open;
    if (open.table && open.records == records && open.edited == edited)
        return open;
    open.table.reset();
    open = {records, edited, std::make_unique<TClientDataSet>("ClientDataSet1"), {}, -1};
    TClientDataSet& t = *open.table;
    schema::setUpContactTable(t);
    t.SetData(bench_support::contactPacket(records));
    t.Open();
    bench_support::ContactGenerator generator(7);
    if (edited) {
        for (int i = 0; i < 10'000; ++i) {
            t.MoveTo(static_cast<int>(generator.random()() % t.RecordCount()));
            t.Edit();
            t.Fields[kNameField].SetValue(generator.name());
            t.Fields[kPhoneField].SetValue(generator.phone());
            t.Post();
        }
    }
    // A new record takes the next slot, so it is last in memory; its Name puts it last.
    t.Insert();
    t.Fields[kNameField].SetValue(std::string(kLastName));
    t.Fields[kPhoneField].SetValue(std::string(kKey));
    t.Post();
    open.keyRow = t.RecNo();
    if (open.keyRow != t.RecordCount() - 1)
        std::fprintf(stderr, "the key's record is not last in Name order\n");
    open.phoneBytes.reserve(static_cast<std::size_t>(t.RecordCount()) * 16);
    for (int row = 0; row < t.RecordCount(); ++row)
        open.phoneBytes += t.viewValue(row, kPhoneField).toString();
    return open;
}

// Searches for `key` with the caches cold before each, expecting record `row` (-1: none).
void locateCold(benchmark::State& state, TClientDataSet& t, const std::string& key, int row) {
    const table::Variant value(key);
    for (auto _ : state) {
        state.PauseTiming();
        t.MoveTo(0);
        coolCaches();
        state.ResumeTiming();
        const bool found = t.Locate("Phone", value, table::loCaseInsensitive);
        if (found != (row >= 0) || (found && t.RecNo() != row))
            state.SkipWithError("Locate found the wrong record");
    }
}

void BM_Memchr(benchmark::State& state) {
    const std::string& bytes = contacts(state.range(0), false).phoneBytes;
    for (auto _ : state) {
        state.PauseTiming();
        coolCaches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(std::memchr(bytes.data(), '\x01', bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

enum class Phone { Fresh, AfterEdits, Poisk };

void BM_LocatePhone(benchmark::State& state, Phone which) {
    OpenContacts& open = contacts(state.range(0), which == Phone::AfterEdits);
    if (which == Phone::Poisk)
        locateCold(state, *open.table, "test2", -1);
    else
        locateCold(state, *open.table, kKey, open.keyRow);
}

// The rows of `count` holders placed at the end of the order or spread through it; the
// first in row order comes first. The record holding kKey itself is left out.
std::vector<int> holderRows(int rows, int count, bool spread) {
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
        chosen.push_back(spread ? static_cast<int>((i + 1) * std::int64_t{rows} / count) - 1
                                : rows - count + i);
    }
    return chosen;
}

// `holders` records given kKey (of the rows other than kKey's own) while searched, their
// old phones put back after.
void searchHolders(benchmark::State& state, int holders, bool spread, bool firstOnly) {
    OpenContacts& open = contacts(state.range(0), false);
    TClientDataSet& t = *open.table;
    // The record holding kKey is the last; it keeps a phone of its own meanwhile.
    setPhone(t, open.keyRow, "+7 999 000-00-00");
    std::vector<int> rows = holderRows(open.keyRow, holders, spread);
    if (firstOnly)
        rows.resize(1);
    std::vector<std::string> old;
    for (int row : rows) {
        old.push_back(t.viewValue(row, kPhoneField).toString());
        setPhone(t, row, kKey);
    }
    locateCold(state, t, kKey, rows.front());
    for (std::size_t i = 0; i < rows.size(); ++i)
        setPhone(t, rows[i], old[i]);
    setPhone(t, open.keyRow, kKey);
}

void BM_LocateHolders(benchmark::State& state, int holders, bool spread) {
    searchHolders(state, holders, spread, false);
}
void BM_LocateOne(benchmark::State& state, int holders, bool spread) {
    searchHolders(state, holders, spread, true);
}

constexpr long kSizes[] = {1'000'000, 10'000'000};
constexpr int kHolderCounts[] = {1, 32, 33, 1000};

// Iterations of each benchmark: fixed, since each also writes 256 MB untimed.
int iterationsFor(long records) {
    return records > 1'000'000 ? 3 : 6;
}

// Prints the ratios once every benchmark has run.
class RatioReporter : public bench_support::MedianReporter {
public:
    void printRatios() const {
        std::printf("\n%-32s %-30s %-30s %8s\n", "median, ms (range), / reference", "1M", "10M",
                    "10M/1M");
        auto row = [&](const std::string& label, const std::string& name,
                       const std::string& reference) {
            std::printf("%-32s", label.c_str());
            for (long records : kSizes) {
                const double t = time(name, records), r = time(reference, records);
                const Range range = rangeOf(name, records);
                char figure[64];
                std::snprintf(figure, sizeof figure, "%.2f (%.2f-%.2f) %.2f", t, range.least,
                              range.most, r > 0 ? t / r : 0.0);
                std::printf(" %-30s", figure);
            }
            const double small = time(name, kSizes[0]);
            std::printf(" %8.2f\n", small > 0 ? time(name, kSizes[1]) / small : 0.0);
        };
        row("memchr", "BM_Memchr", "BM_Memchr");
        for (const char* which : {"Fresh", "AfterEdits", "Poisk"})
            row(std::string("phone ") + which + " / memchr", std::string("BM_LocatePhone/") + which,
                "BM_Memchr");
        for (const char* place : {"End", "Spread"}) {
            for (int holders : kHolderCounts) {
                const std::string suffix = std::to_string(holders) + "/" + place;
                row(std::to_string(holders) + " holders " + place + " / one there",
                    "BM_LocateHolders/" + suffix, "BM_LocateOne/" + suffix);
            }
        }
    }

private:
    static std::string key(const std::string& name, long records) {
        return name + "/" + std::to_string(records) +
               "/iterations:" + std::to_string(iterationsFor(records));
    }
    double time(const std::string& name, long records) const {
        auto found = results_.find(key(name, records));
        return found == results_.end() ? 0.0 : found->second.GetAdjustedRealTime();
    }
    Range rangeOf(const std::string& name, long records) const {
        auto found = ranges_.find(key(name, records));
        return found == ranges_.end() ? Range{0, 0} : found->second;
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Registered size by size, the edited table last, so that each table is made once.
    for (long records : kSizes) {
        auto add = [&](const std::string& name, auto&&... args) {
            benchmark::RegisterBenchmark(name.c_str(), args...)
                ->Arg(records)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterationsFor(records));
        };
        add("BM_Memchr", BM_Memchr);
        add("BM_LocatePhone/Fresh", BM_LocatePhone, Phone::Fresh);
        add("BM_LocatePhone/Poisk", BM_LocatePhone, Phone::Poisk);
        for (bool spread : {false, true}) {
            for (int holders : kHolderCounts) {
                const std::string suffix = std::to_string(holders) + (spread ? "/Spread" : "/End");
                add("BM_LocateHolders/" + suffix, BM_LocateHolders, holders, spread);
                add("BM_LocateOne/" + suffix, BM_LocateOne, holders, spread);
            }
        }
        add("BM_LocatePhone/AfterEdits", BM_LocatePhone, Phone::AfterEdits);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
}
