#pragma once
// The memory this process holds now, as the benchmarks that weigh memory kept read it.

#include <unistd.h>

#include <cstdio>

namespace bench_support {

// The process's resident bytes (/proc/self/statm); 0 where the system does not say.
inline double residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr && std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    if (statm != nullptr)
        std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

}  // namespace bench_support
