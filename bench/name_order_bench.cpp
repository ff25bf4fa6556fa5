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
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "text/utf8.h"

namespace {

constexpr long kRecordCounts[] = {100'000, 1'000'000};

// ContactGenerator's names, one in eight in small letters and one in sixteen in capitals,
// as names typed by hand come.
std::string mixedCaseName(bench_support::ContactGenerator& generator) {
    std::string name = generator.name();
    std::uint64_t draw = generator.random()() % 16;
    if (draw < 2)
        return table::foldCase(name);
    if (draw == 2) {
        // Capitals of the ASCII letters and of А to я, the letters the names hold.
        std::string upper;
        for (std::size_t i = 0; i < name.size(); ++i) {
            auto byte = static_cast<unsigned char>(name[i]);
            auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
            if (byte >= 'a' && byte <= 'z') {
                upper += static_cast<char>(byte - 32);
            } else if (byte == 0xD0 && next >= 0xB0 && next <= 0xBF) {
                upper += {static_cast<char>(0xD0), static_cast<char>(next - 0x20)};
                ++i;
            } else if (byte == 0xD1 && next >= 0x80 && next <= 0x8F) {
                upper += {static_cast<char>(0xD0), static_cast<char>(next + 0x20)};
                ++i;
            } else {
                upper += static_cast<char>(byte);
            }
        }
        return upper;
    }
    return name;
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
// `collated`.
table::DataPacket russianPacket(long records, bool collated) {
    bench_support::ContactGenerator generator(11);
    table::DataPacket packet;
    packet.fields = schema::contactFieldDefs();
    packet.params.otherParams = {{"LCID", "1049"}};
    packet.rows = table::RecordStore(3);
    std::vector<std::string> names;
    std::vector<table::Slot> order;
    for (long i = 0; i < records; ++i) {
        table::Slot slot = packet.rows.add();
        names.push_back(mixedCaseName(generator));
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

// russianPacket(records, collated) in the temporary folder, removed with the object.
class RussianFile : public bench_support::PacketFile {
public:
    RussianFile(long records, bool collated)
        : PacketFile("contacts-name-order-" + std::to_string(records) +
                         (collated ? "-collated" : "-unsorted"),
                     russianPacket(records, collated)) {}
};

// The file of `records` records, made once per run of the program: with repetitions
// interleaved, each benchmark is set up again for every repetition.
const RussianFile& russianFile(long records, bool collated) {
    static std::map<std::pair<long, bool>, std::unique_ptr<RussianFile>> files;
    auto& file = files[{records, collated}];
    if (!file)
        file = std::make_unique<RussianFile>(records, collated);
    return *file;
}

void BM_OpenRussianFile(benchmark::State& state, bool collated) {
    bench_support::timeLoadFromFile(state, russianFile(state.range(0), collated).path());
}
void setCases(benchmark::internal::Benchmark* b) {
    for (long records : kRecordCounts)
        b->Arg(records);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_OpenRussianFile, Collated, true)->Apply(setCases);
BENCHMARK_CAPTURE(BM_OpenRussianFile, Unsorted, false)->Apply(setCases);

}  // namespace

BENCHMARK_MAIN();
