// Opening grows in proportion to the file whatever part of it grows: unknown parameters,
// index definitions in either spelling, fields, rows; and a file past a limit
// (docs/file-format.md, "Limits") is refused in time in proportion to it too. Each shape is opened
// at a count and at twice and four times it; the reference is the same shape at half the count,
// measured in the same run, and each doubling must cost at most 2.5 times. The ratios are printed
// at the end; run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for
// ratios of medians measured side by side.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "file/packet_file.h"
#include "median_reporter.h"
#include "odd_shapes.h"
#include "packet/packet_xml.h"
#include "store/errors.h"

namespace {

struct Shape {
    const char* name;
    long smallest;  // opened at this count, twice it and four times it
    std::function<std::string(long)> bytes;
};

std::string contactRows(long count) {
    std::string xml;
    table::writePacketXml(bench_support::contactPacket(count).ref(), xml);
    return xml;
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"unknown_parameters", 25'000, bench_support::unknownParameters},
        {"unknown_parameters_over_limit", 250'000, bench_support::unknownParameters},
        {"index_parameter", 25'000, bench_support::indexParameter},
        {"index_elements", 25'000, bench_support::indexElements},
        {"fields", 25'000, [](long count) { return bench_support::manyFields(count, true); }},
        {"rows", 250'000, contactRows},
    };
    return all;
}

// The files made so far, by shape and count.
std::map<std::pair<std::string, long>, std::string>& shapeFiles() {
    static std::map<std::pair<std::string, long>, std::string> files;
    return files;
}

// The file of `shape` at `count`, written on first use.
const std::string& shapeFile(const Shape& shape, long count) {
    std::string& path = shapeFiles()[{shape.name, count}];
    if (path.empty()) {
        path = bench_support::benchFilePath(std::string("contacts-shape-") + shape.name + "-" +
                                            std::to_string(count));
        std::ofstream(path, std::ios::binary) << shape.bytes(count);
    }
    return path;
}

void openShape(benchmark::State& state, const Shape& shape) {
    const std::string& path = shapeFile(shape, state.range(0));
    for (auto _ : state) {
        // Past a limit, the refusal is what is timed.
        std::optional<table::DataPacket> packet;
        try {
            packet = table::readPacketFile(path);
        } catch (const table::EPacketError&) {
        }
        state.PauseTiming();
        packet.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// Prints the ratios once all have run.
class DoublingReporter : public bench_support::MedianReporter {
public:
    void printRatios() const {
        std::printf("\n%-20s %10s %12s %12s\n", "shape", "count", "ms", "time/half");
        for (const Shape& shape : shapes()) {
            double half = 0;
            for (long count = shape.smallest; count <= 4 * shape.smallest; count *= 2) {
                auto found = results_.find(std::string("BM_Open/") + shape.name + "/" +
                                           std::to_string(count));
                if (found == results_.end())
                    continue;
                const double time = found->second.GetAdjustedRealTime();
                std::printf("%-20s %10ld %12.1f", shape.name, count, time);
                if (half > 0)
                    std::printf(" %12.2f", time / half);
                std::printf("\n");
                half = time;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& shape : shapes()) {
        benchmark::RegisterBenchmark((std::string("BM_Open/") + shape.name).c_str(),
                                     [&shape](benchmark::State& state) { openShape(state, shape); })
            ->Arg(shape.smallest)
            ->Arg(2 * shape.smallest)
            ->Arg(4 * shape.smallest)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    DoublingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    for (const auto& [shape, path] : shapeFiles())
        std::filesystem::remove(path);
    benchmark::Shutdown();
}
