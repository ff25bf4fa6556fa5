#pragma once
// MappedFile maps an open regular file for reading: the reader works on the file's own pages,
// with no copy in fresh memory, and the pages it has passed are given back as it goes, so that
// the file and the records built from it are never both held whole. Pages given back stay
// readable: touched again, they read the file again.
//
// A file cut short while it is mapped reads as zeros from its new end on (cut_short_guard.h)
// instead of ending the process; the owner asks cutShort() once it has read the bytes.

#include <cstddef>
#include <optional>
#include <string_view>

#include "cut_short_guard.h"
#include "system/system_calls.h"

namespace table {

class MappedFile {
public:
    // Maps the first `length` bytes (more than 0) of the open file `fd`. When the file cannot
    // be mapped, or mapped safely, mapped() is false and the file is to be read instead.
    MappedFile(int fd, std::size_t length, SystemCalls& calls);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    bool mapped() const { return guard_.has_value(); }
    std::string_view bytes() const { return {data_, length_}; }

    // The reader has passed `at`, a place in bytes() or one that is not: gives back the
    // whole pages before it that are not given back yet.
    void passed(const char* at);

    bool cutShort() const { return guard_ && guard_->cutShort(); }

private:
    SystemCalls& calls_;
    const char* data_ = nullptr;
    std::size_t length_ = 0;
    std::size_t released_ = 0;  // the bytes before it are given back
    std::optional<CutShortGuard> guard_;
};

}  // namespace table
