// Opening a table file of Russian and Latin names, drawn at random and in mixed case, whose
// LCID is 1049 (Russian): with its rows in the Russian collation's order, as this program
// saves such a table, and with them in the order they were added, as another program may
// write it. Targets, read from the medians:
//   - the open out of order: at most 1.3 times the open in order, in the same run;
//   - each open: at most 1.3 times the open of the same file by the build before names
//     were collated, which ordered them by code point (the same program built from that
//     commit; bench/README.md says how the two are run side by side).
// The program uses only what both builds have, and makes the same files in both: the
// collated order comes from ICU here, not from the engine. The machine's load varies: run
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and read medians.

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "distinct_names.h"
#include "text/utf8.h"

namespace {

constexpr long kRecordCounts[] = {100'000, 1'000'000};

// ContactGenerator's names as names typed by hand come.
std::string mixedCaseName(bench_support::ContactGenerator& generator) {
    return bench_support::typedByHand(generator.name(), generator.random());
}

// The rank of each distinct name in the Russian collation, case-sensitive, equal names by
// their code points: ICU's own comparison, whatever the engine does.
std::unordered_map<std::string, std::size_t> russianRanks(const std::vector<std::string>& names) {
    std::vector<std::string> distinct(names);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator(ucol_open("ru_RU", &status),
                                                               &ucol_close);
    std::stable_sort(distinct.begin(), distinct.end(), [&](const auto& a, const auto& b) {
        UErrorCode error = U_ZERO_ERROR;
        UCollationResult result =
            ucol_strcollUTF8(collator.get(), a.data(), static_cast<std::int32_t>(a.size()),
                             b.data(), static_cast<std::int32_t>(b.size()), &error);
        return result != UCOL_EQUAL ? result == UCOL_LESS : a < b;
    });
    std::unordered_map<std::string, std::size_t> ranks;
    for (std::size_t i = 0; i < distinct.size(); ++i)
        ranks[distinct[i]] = i;
    return ranks;
}

// A contact packet of `records` records with LCID 1049, its rows in the Russian order when
// `collated`; its names drawn from a few dozen, or as distinct as a real list's when `distinct`.
table::DataPacket russianPacket(long records, bool collated, bool distinct) {
    bench_support::ContactGenerator generator(11);
    bench_support::DistinctNameGenerator distinctNames(11);
    table::DataPacket packet;
    packet.fields = schema::contactFieldDefs();
    packet.params.otherParams = {{"LCID", "1049"}};
    packet.rows = table::RecordStore(3);
    std::vector<std::string> names;
    std::vector<table::Slot> order;
    for (long i = 0; i < records; ++i) {
        table::Slot slot = packet.rows.add();
        names.push_back(distinct ? distinctNames.name() : mixedCaseName(generator));
        packet.rows.setInteger(slot, 0, i + 1);
        packet.rows.setString(slot, 1, names.back());
        packet.rows.setString(slot, 2, generator.phone());
        order.push_back(slot);
    }
    if (collated) {
        std::unordered_map<std::string, std::size_t> ranks = russianRanks(names);
        std::vector<std::size_t> rankOf(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            rankOf[i] = ranks[names[i]];
        std::stable_sort(order.begin(), order.end(),
                         [&](table::Slot a, table::Slot b) { return rankOf[a] < rankOf[b]; });
    }
    packet.order.assign(order);
    return packet;
}

// russianPacket(records, collated, distinct) in the temporary folder, removed with the object.
class RussianFile : public bench_support::PacketFile {
public:
    RussianFile(long records, bool collated, bool distinct)
        : PacketFile("contacts-name-order-" + std::to_string(records) +
                         (collated ? "-collated" : "-unsorted") + (distinct ? "-distinct" : ""),
                     russianPacket(records, collated, distinct)) {}
};

// The file of `records` records, made once per run of the program: with repetitions
// interleaved, each benchmark is set up again for every repetition.
const RussianFile& russianFile(long records, bool collated, bool distinct) {
    static std::map<std::tuple<long, bool, bool>, std::unique_ptr<RussianFile>> files;
    auto& file = files[{records, collated, distinct}];
    if (!file)
        file = std::make_unique<RussianFile>(records, collated, distinct);
    return *file;
}

void BM_OpenRussianFile(benchmark::State& state, bool collated, bool distinct) {
    bench_support::timeLoadFromFile(state, russianFile(state.range(0), collated, distinct).path());
}
void setCases(benchmark::internal::Benchmark* b) {
    for (long records : kRecordCounts)
        b->Arg(records);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_OpenRussianFile, Collated, true, false)->Apply(setCases);
BENCHMARK_CAPTURE(BM_OpenRussianFile, Unsorted, false, false)->Apply(setCases);
BENCHMARK_CAPTURE(BM_OpenRussianFile, CollatedDistinct, true, true)->Apply(setCases);
BENCHMARK_CAPTURE(BM_OpenRussianFile, UnsortedDistinct, false, true)->Apply(setCases);

}  // namespace

BENCHMARK_MAIN();
