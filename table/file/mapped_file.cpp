#include "mapped_file.h"

#include <unistd.h>

namespace table {

MappedFile::MappedFile(int fd, std::size_t length, SystemCalls& calls) : calls_(calls) {
    const SystemResult<void*> mapping = calls.mapForReading(fd, length);
    if (!mapping)
        return;
    data_ = static_cast<const char*>(mapping.value);
    length_ = length;
    guard_.emplace(data_, length_);
    if (!guard_->active()) {
        guard_.reset();
        calls.unmapMemory(mapping.value, length);
        data_ = nullptr;
    }
}

MappedFile::~MappedFile() {
    if (data_ == nullptr)
        return;
    // The guard goes first: once unmapped, its range may be another mapping's.
    guard_.reset();
    calls_.unmapMemory(const_cast<char*>(data_), length_);
}

void MappedFile::passed(const char* at) {
    if (!mapped() || at < data_ || at > data_ + length_)
        return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t upTo = static_cast<std::size_t>(at - data_) / page * page;
    if (upTo <= released_)
        return;
    // Only a hint: pages the kernel keeps cost memory, not correctness.
    calls_.releasePages(const_cast<char*>(data_) + released_, upTo - released_);
    released_ = upTo;
}

}  // namespace table
