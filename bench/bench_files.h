#pragma once
// Where a benchmark keeps the table files it makes: the system's temporary folder, under a
// name that holds the process's id, so that two runs at once (the two builds of an A/B, or
// another checkout's benchmarks) never write, replace or remove each other's files.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace bench_support {

// `name`.xml, made this process's own.
inline std::string benchFilePath(std::string_view name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(::getpid()) + ".xml"))
        .string();
}

}  // namespace bench_support
