#pragma once
// Where a benchmark keeps the table files it makes: the system's temporary folder, under a
// name that holds the process's id, so that two runs at once (the two builds of an A/B, or
// another checkout's benchmarks) never write, replace or remove each other's files; a file
// written from a packet and removed with its object; and the timing of a table loading one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "dataset/client_dataset.h"
#include "file/packet_file.h"
#include "packet/data_packet.h"
#include "schema/contact_table.h"

namespace bench_support {

// `name`.xml, made this process's own.
inline std::string benchFilePath(std::string_view name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(::getpid()) + ".xml"))
        .string();
}

// The table file benchFilePath(`name`) holding `packet`, removed with the object.
class PacketFile {
public:
    PacketFile(std::string_view name, const table::DataPacket& packet)
        : path_(benchFilePath(name)) {
        table::writePacketFile(path_, packet.ref());
    }
    ~PacketFile() { std::filesystem::remove(path_); }
    PacketFile(const PacketFile&) = delete;
    PacketFile& operator=(const PacketFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Times, in every iteration of `state`, a contact table as the window sets it up loading
// the file at `path`; making the table and destroying it are not timed.
inline void timeLoadFromFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<table::TClientDataSet>("ClientDataSet1");
        schema::setUpContactTable(*table);
        state.ResumeTiming();
        table->LoadFromFile(path);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

}  // namespace bench_support
