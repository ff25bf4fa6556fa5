/*
 * Reads a whole table file into one buffer and hands the bytes to readPacketXml. The name is made
 * absolute first, so that errors show the full path. The size is checked against a memory limit
 * before any content is read, and again whenever the buffer has to grow. Failures to open, read or
 * fit the file end in failOpen, which throws, while an empty file gives nullopt instead of an
 * error.
 */
#include "packet_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "errors.h"
#include "packet_xml.h"

namespace table {
namespace {

// Opening a file needs its bytes and about as much again for the records; refuse a file
// that cannot fit rather than run out of memory halfway.
constexpr std::size_t kOpeningMemoryPerFileByte = 3;

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

[[noreturn]] void failOpen(const std::string& path, const std::string& reason) {
    throw EFOpenError("Cannot open file " + quoted(path) + ". " + reason);
}

// Rounds up, so that 1 byte shows as 1 MB and 1048577 bytes as 2 MB.
std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

// The largest file this process can open, from the memory of the machine and its limits.
std::size_t largestOpenableFile() {
    // SIZE_MAX stands for "unknown": a figure the system does not give leaves it unchanged, and
    // the smaller of those it does give wins.
    std::size_t memory = SIZE_MAX;
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        memory = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        memory = std::min<std::size_t>(memory, limit.rlim_cur);
    }
    return std::min<std::size_t>(memory / kOpeningMemoryPerFileByte, PTRDIFF_MAX);
}

// Owns a descriptor and closes it on leaving scope, also when failOpen throws. It cannot be
// copied, so no descriptor is closed twice; a negative one is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole content of the open file `fd`, whatever its kind.
std::string_view readAll(int fd, const std::string& path, std::unique_ptr<char[]>& buffer) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        failOpen(path, std::strerror(errno));
    const std::size_t limit = largestOpenableFile();
    // The size is only a first guess, since the file may change while it is read; a pipe or device
    // starts from 0.
    std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    std::size_t length = 0;
    auto grow = [&](std::size_t needed) {
        if (needed > limit) {
            failOpen(path, "The file is " + megabytes(needed) +
                               " or more, too large to open with the memory available");
        }
        try {
            auto larger = std::make_unique_for_overwrite<char[]>(needed);
            std::copy_n(buffer.get(), length, larger.get());
            buffer = std::move(larger);
            capacity = needed;
        } catch (const std::bad_alloc&) {
            failOpen(path, "The file is " + megabytes(needed) +
                               ", too large to open with the memory available");
        }
    };
    grow(capacity);
    while (true) {
        // With the buffer full, reading goes to the probe, so that a file of exactly the expected
        // size reaches its end without another allocation.
        char probe[1 << 16];
        bool full = length == capacity;
        char* into = full ? probe : buffer.get() + length;
        ssize_t count = ::read(fd, into, full ? sizeof probe : capacity - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            failOpen(path, std::strerror(errno));
        if (count == 0)
            break;
        auto got = static_cast<std::size_t>(count);
        if (full) {
            // Doubling keeps copying rare: at capacity 65536, a probe of 34464 bytes gives 131072,
            // not 100000. From capacity 0 the probe's own size decides.
            grow(std::max(capacity * 2, capacity + got));
            std::copy_n(probe, got, buffer.get() + length);
        }
        length += got;
    }
    return {buffer.get(), length};
}

}  // namespace

std::string expandFileName(const std::string& fileName) {
    std::filesystem::path path(fileName);
    if (path.is_relative()) {
        std::error_code error;
        std::filesystem::path here = std::filesystem::current_path(error);
        if (!error)
            path = here / path;
    }
    return path.lexically_normal().string();
}

std::optional<DataPacket> readPacketFile(const std::string& fileName) {
    const std::string path = expandFileName(fileName);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        failOpen(path, std::strerror(errno));
    // The view returned by readAll points into this buffer, so it must outlive the parse.
    std::unique_ptr<char[]> buffer;
    std::string_view bytes = readAll(file.get(), path, buffer);
    if (bytes.empty())
        return std::nullopt;
    return readPacketXml(bytes, path);
}

}  // namespace table
