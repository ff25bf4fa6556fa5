// Opening table files of 10k, 100k and 1M contacts, each against its reference measured in
// the same run: opening against pugixml's in-place parse of the same bytes already in
// memory, into a fresh document each time (at most 1.5 times); the common layout on one line
// against the same table as the writer lays it out (at most 1 times). The opening includes
// reading the file, which the reference does not; bytes/parse shows the reader alone on the
// same bytes in memory, like for like. Saving has a benchmark
// of its own (save_bench.cpp). Opening's peak
// memory must stay within 4 times the file's size, and the memory the opened packet keeps
// within 1.5 times. Every heap byte is counted: this program replaces operator new and hands
// pugixml counting allocation functions. The ratios are printed at the end. The machine's load
// varies, so run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for ratios of medians
// measured side by side.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "file/packet_file.h"
#include "median_reporter.h"
#include "packet/packet_xml.h"
#include "typed_table.h"

namespace {

// Bytes of heap in use and the most in use since the last resetPeak(); atomic, since a large
// file is read by two threads.
std::atomic<std::size_t> heapInUse{0}, heapPeak{0};

// Not inlined into the replaced operators, where the compiler would take free() for a
// mismatch with new.
[[gnu::noinline]] void* countedAlignedAlloc(std::size_t size, std::size_t alignment) {
    if (size == 0)
        size = 1;
    void* p = alignment == 0
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr)
        return nullptr;
    const std::size_t inUse = heapInUse += malloc_usable_size(p);
    std::size_t peak = heapPeak;
    while (inUse > peak && !heapPeak.compare_exchange_weak(peak, inUse)) {
    }
    return p;
}

void* countedAlloc(std::size_t size) {
    return countedAlignedAlloc(size, 0);
}

[[gnu::noinline]] void countedFree(void* p) {
    if (p == nullptr)
        return;
    heapInUse -= malloc_usable_size(p);
    std::free(p);
}

void resetPeak() {
    heapPeak = heapInUse.load();
}

// Opening holds the file's bytes outside the heap, in memory mapped for the purpose: the
// file's size and one byte, rounded up to whole pages (table/file_buffer.cpp).
std::size_t fileBufferBytes(std::size_t fileSize) {
    return (fileSize + 1 + 4095) / 4096 * 4096;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
// The store takes its blocks aligned to cache lines.
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = countedAlignedAlloc(size, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}

namespace {

struct TableFile {
    table::DataPacket packet;
    std::string path;
    std::string bytes;
    std::string oneLinePath;  // the same packet with no line break, as other programs write it
};

std::map<long, TableFile>& tableFiles() {
    static std::map<long, TableFile> files;
    return files;
}

std::map<long, TableFile>& typedTableFiles() {
    static std::map<long, TableFile> files;
    return files;
}

// A file of `records` contacts as the program saves it, in Name order, and its packet; made
// once per size.
const TableFile& tableFile(long records) {
    auto [it, added] = tableFiles().try_emplace(records);
    TableFile& file = it->second;
    if (added) {
        file.path = bench_support::benchFilePath("contacts-file-bench-" + std::to_string(records));
        table::TClientDataSet table("ClientDataSet1");
        schema::setUpContactTable(table);
        table.SetData(bench_support::contactPacket(records));
        table.Open();
        table.SaveToFile(file.path);
        file.packet = std::move(*table::readPacketFile(file.path));
        table::writePacketXml(file.packet.ref(), file.bytes);
        std::string oneLine = file.bytes;
        std::erase(oneLine, '\n');
        file.oneLinePath = file.path + ".one-line.xml";
        std::FILE* out = std::fopen(file.oneLinePath.c_str(), "wb");
        std::fwrite(oneLine.data(), 1, oneLine.size(), out);
        std::fclose(out);
    }
    return file;
}

// The typed table of typed_table.h, made once per size.
const TableFile& typedTableFile(long records) {
    auto [it, added] = typedTableFiles().try_emplace(records);
    TableFile& file = it->second;
    if (!added)
        return file;
    file.bytes = bench_support::typedTableXml(records);
    const std::string& xml = file.bytes;
    file.path = bench_support::benchFilePath("typed-file-bench-" + std::to_string(records));
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    std::fwrite(xml.data(), 1, xml.size(), out);
    std::fclose(out);
    return file;
}

void setRecordCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

// The reference: the bare parse, in place, of bytes already in memory.
void parseInPlace(benchmark::State& state, const TableFile& file) {
    std::string bytes;
    for (auto _ : state) {
        state.PauseTiming();
        bytes = file.bytes;  // the parse writes into its buffer
        auto document = std::make_unique<pugi::xml_document>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(document->load_buffer_inplace(bytes.data(), bytes.size()));
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

void BM_PugixmlParse(benchmark::State& state) {
    parseInPlace(state, tableFile(state.range(0)));
}
BENCHMARK(BM_PugixmlParse)->Apply(setRecordCounts);

void BM_PugixmlParseTyped(benchmark::State& state) {
    parseInPlace(state, typedTableFile(state.range(0)));
}
BENCHMARK(BM_PugixmlParseTyped)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Opens `file` in each iteration, then once more counting its memory.
void openAndCount(benchmark::State& state, const TableFile& file) {
    for (auto _ : state) {
        std::optional<table::DataPacket> packet = table::readPacketFile(file.path);
        state.PauseTiming();
        packet.reset();
        state.ResumeTiming();
    }
    std::size_t before = heapInUse;
    resetPeak();
    std::optional<table::DataPacket> packet = table::readPacketFile(file.path);
    const double size = static_cast<double>(file.bytes.size());
    state.counters["peak_per_file_byte"] =
        static_cast<double>(heapPeak - before + fileBufferBytes(file.bytes.size())) / size;
    state.counters["kept_per_file_byte"] = static_cast<double>(heapInUse - before) / size;
    state.counters["file_MB"] = size / 1e6;
}

void BM_OpenTypedFile(benchmark::State& state) {
    openAndCount(state, typedTableFile(state.range(0)));
}
BENCHMARK(BM_OpenTypedFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OpenFile(benchmark::State& state) {
    openAndCount(state, tableFile(state.range(0)));
}
BENCHMARK(BM_OpenFile)->Apply(setRecordCounts);

// Opening without the file: the reader on the same bytes already in memory, as the reference
// has them. What BM_OpenFile adds to this is reading the file.
void BM_ReadPacketBytes(benchmark::State& state) {
    const TableFile& file = tableFile(state.range(0));
    for (auto _ : state) {
        std::optional<table::DataPacket> packet = table::readPacketXml(file.bytes, file.path);
        state.PauseTiming();
        packet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadPacketBytes)->Apply(setRecordCounts);

// The same table in the common layout as other programs write it, all on one line.
void BM_OpenOneLineFile(benchmark::State& state) {
    const TableFile& file = tableFile(state.range(0));
    for (auto _ : state) {
        std::optional<table::DataPacket> packet = table::readPacketFile(file.oneLinePath);
        state.PauseTiming();
        packet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOneLineFile)->Apply(setRecordCounts);

// What the user waits for: the table loading the file, sorting check and sums included.
void BM_LoadFromFile(benchmark::State& state) {
    const TableFile& file = tableFile(state.range(0));
    table::TClientDataSet table("ClientDataSet1");
    bench_support::openContacts(table, 1);
    for (auto _ : state)
        table.LoadFromFile(file.path);
    std::size_t before = heapInUse;
    resetPeak();
    table.LoadFromFile(file.path);
    state.counters["peak_per_file_byte"] =
        static_cast<double>(heapPeak - before + fileBufferBytes(file.bytes.size())) /
        static_cast<double>(file.bytes.size());
}
BENCHMARK(BM_LoadFromFile)->Apply(setRecordCounts);

// Prints the ratios once all have run.
class RatioReporter : public bench_support::MedianReporter {
public:
    void printRatios() const {
        std::printf("\n%-10s %12s %13s %16s %16s %14s %14s\n", "records", "open/parse",
                    "bytes/parse", "open peak/file", "open kept/file", "load/parse", "1-line/open");
        for (const char* records : {"10000", "100000", "1000000"}) {
            auto time = [&](const std::string& name) {
                auto found = results_.find(name + "/" + records);
                return found == results_.end() ? 0.0 : found->second.GetAdjustedRealTime();
            };
            auto counter = [&](const char* name) {
                auto found = results_.find(std::string("BM_OpenFile/") + records);
                return found == results_.end() ? 0.0 : double(found->second.counters.at(name));
            };
            double parse = time("BM_PugixmlParse");
            std::printf("%-10s %12.2f %13.2f %16.2f %16.2f %14.2f %14.2f\n", records,
                        time("BM_OpenFile") / parse, time("BM_ReadPacketBytes") / parse,
                        counter("peak_per_file_byte"), counter("kept_per_file_byte"),
                        time("BM_LoadFromFile") / parse,
                        time("BM_OpenOneLineFile") / time("BM_OpenFile"));
        }
        auto typed = [&](const char* name) {
            return results_.find(std::string(name) + "/1000000");
        };
        if (typed("BM_OpenTypedFile") != results_.end() &&
            typed("BM_PugixmlParseTyped") != results_.end()) {
            const Run& open = typed("BM_OpenTypedFile")->second;
            std::printf(
                "\ntyped 1000000: open/parse %.2f, open peak/file %.2f, open kept/file %.2f\n",
                open.GetAdjustedRealTime() /
                    typed("BM_PugixmlParseTyped")->second.GetAdjustedRealTime(),
                double(open.counters.at("peak_per_file_byte")),
                double(open.counters.at("kept_per_file_byte")));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(countedAlloc, countedFree);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    for (const auto* files : {&tableFiles(), &typedTableFiles()}) {
        for (const auto& [records, file] : *files) {
            std::filesystem::remove(file.path);
            if (!file.oneLinePath.empty())
                std::filesystem::remove(file.oneLinePath);
        }
    }
    benchmark::Shutdown();
}
