// Saving table files of 10k, 100k, 1M and 10M contacts against the reference measured in the
// same run: the same bytes written with one write() into a new file beside the target, flushed,
// renamed over the target and the folder flushed, as a save does (at most 1.3 times), on the
// realistic contacts of contact_data.h. The machine's load varies, so run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for ratios of medians
// measured side by side; the ratios are printed at the end. BM_MakeXml shows the making of
// the XML alone, the part of a save besides the writing and the flush.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "contact_data.h"
#include "dataset/client_dataset.h"
#include "file/packet_file.h"
#include "median_reporter.h"
#include "packet/packet_xml.h"
#include "schema/contact_table.h"

namespace {

struct SavedTable {
    table::DataPacket packet;  // in Name order, as the table saves it
    std::string bytes;         // its file
};

std::string targetPath(long records) {
    return bench_support::benchFilePath("contacts-save-bench-" + std::to_string(records));
}

std::map<long, SavedTable>& savedTables() {
    static std::map<long, SavedTable> tables;
    return tables;
}

// A table of `records` random contacts as the program saves it; made once per size.
const SavedTable& savedTable(long records) {
    auto [it, added] = savedTables().try_emplace(records);
    if (added) {
        // Through the table, so that the rows come in the order a save writes them.
        table::TClientDataSet table("ClientDataSet1");
        schema::setUpContactTable(table);
        table.SetData(bench_support::contactPacket(records));
        table.Open();
        table.SaveToFile(targetPath(records));
        it->second.packet = std::move(*table::readPacketFile(targetPath(records)));
        table::writePacketXml(it->second.packet.ref(), it->second.bytes);
    }
    return it->second;
}

void setRecordCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

// The reference: the bytes of the file written in one call, then made lasting and put in
// place as a save does it.
void BM_WriteFsyncRenameFlush(benchmark::State& state) {
    const SavedTable& saved = savedTable(state.range(0));
    const std::string target = targetPath(state.range(0));
    const std::string temporary = target + ".reference";
    const std::string folder = std::filesystem::path(target).parent_path().string();
    for (auto _ : state) {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, saved.bytes.data(), saved.bytes.size()) !=
                          static_cast<ssize_t>(saved.bytes.size())) {
            state.SkipWithError("write failed");
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), target.c_str());
        int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folderFd);
        ::close(folderFd);
    }
}
BENCHMARK(BM_WriteFsyncRenameFlush)->Apply(setRecordCounts);

void BM_Save(benchmark::State& state) {
    const SavedTable& saved = savedTable(state.range(0));
    const std::string target = targetPath(state.range(0));
    for (auto _ : state)
        table::writePacketFile(target, saved.packet.ref());
}
BENCHMARK(BM_Save)->Apply(setRecordCounts);

// The XML form made piece by piece and thrown away: what the save adds to the writing.
void BM_MakeXml(benchmark::State& state) {
    const SavedTable& saved = savedTable(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        table::writePacketXmlInPieces(saved.packet.ref(), std::size_t{1} << 20,
                                      [&](std::string& piece) { bytes += piece.size(); });
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_MakeXml)->Apply(setRecordCounts);

// Prints each benchmark's median and range, and the ratios of medians, at the end.
class RatioReporter : public bench_support::MedianReporter {
public:
    void printRatios() const {
        std::printf("\n%-10s %-26s %-26s %10s\n", "records", "save, ms (range)",
                    "write+fsync+rename, ms", "ratio");
        for (const char* records : {"10000", "100000", "1000000", "10000000"}) {
            const std::string save = std::string("BM_Save/") + records;
            const std::string reference = std::string("BM_WriteFsyncRenameFlush/") + records;
            if (!results_.contains(save) || !results_.contains(reference))
                continue;
            std::printf("%-10s %-26s %-26s %10.2f\n", records, figure(save).c_str(),
                        figure(reference).c_str(),
                        results_.at(save).GetAdjustedRealTime() /
                            results_.at(reference).GetAdjustedRealTime());
        }
    }

private:
    // "median (least to most)"; the median alone where only aggregates were reported
    // (--benchmark_report_aggregates_only), which leave the repetitions unseen.
    std::string figure(const std::string& name) const {
        char text[64];
        const double median = results_.at(name).GetAdjustedRealTime();
        const auto range = ranges_.find(name);
        if (range == ranges_.end()) {
            std::snprintf(text, sizeof text, "%.1f", median);
        } else {
            std::snprintf(text, sizeof text, "%.1f (%.1f to %.1f)", median, range->second.least,
                          range->second.most);
        }
        return text;
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    for (const auto& [records, saved] : savedTables())
        std::filesystem::remove(targetPath(records));
    benchmark::Shutdown();
}
