#include "file/packet_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "file_buffer.h"
#include "file_descriptor.h"
#include "mapped_file.h"
#include "packet/packet_xml.h"
#include "store/errors.h"
#include "system/open_budget.h"

namespace table {
namespace {

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

[[noreturn]] void failOpen(const std::string& path, const std::string& reason) {
    throw EFOpenError("Cannot open file " + quoted(path) + ". " + reason);
}

std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

// Refuses all but a regular file: a named pipe would block the open until a writer comes,
// and a device may never end.
void checkRegularFile(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        failOpen(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        failOpen(path, "It is not a regular file");
}

// Opens `path` for reading if it is a regular file: looked at before it is opened, so that
// no device is even opened, and again once open (without waiting, should the name have
// become a pipe meanwhile), so that what is read is what was checked.
FileDescriptor openRegularFile(const std::string& path, struct stat& info, SystemCalls& calls) {
    if (int error = calls.stat(path.c_str(), info))
        failOpen(path, std::strerror(error));
    checkRegularFile(path, info);
    const SystemResult<int> opened =
        calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (!opened)
        failOpen(path, std::strerror(opened.error));
    FileDescriptor file(opened, calls);
    if (int error = calls.fstat(file.get(), info))
        failOpen(path, std::strerror(error));
    checkRegularFile(path, info);
    return file;
}

// A file from this size on is mapped rather than read into memory of the process's own: the
// reader then gives back the pages it has passed, so that the file and its records are not
// both held whole. A smaller file is read: its copy costs less than a mapping.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

[[noreturn]] void failTooLarge(std::size_t bytes, const std::string& path) {
    failOpen(path, "The file is " + megabytes(bytes) +
                       " or more, too large to open with the memory available");
}

// Refuses a file of `bytes` or more that `budget` does not let an open take.
void checkOpenable(std::size_t bytes, const OpenBudget& budget, const std::string& path) {
    if (bytes > budget.largestFile())
        failTooLarge(bytes, path);
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open file `fd` is still as `before` describes it: no write or truncation since.
bool unchanged(int fd, const struct stat& before, SystemCalls& calls) {
    struct stat now {};
    return calls.fstat(fd, now) == 0 && now.st_size == before.st_size &&
           sameTime(now.st_mtim, before.st_mtim) && sameTime(now.st_ctim, before.st_ctim);
}

[[noreturn]] void failChanged(const std::string& path) {
    failOpen(path,
             "It changed while it was being read; open it again once no other program is "
             "writing it");
}

// Reads the packet from the mapped file `fd`, described by `info` when it was mapped. What was
// read counts only if the file stayed as it was meanwhile, the reader's errors included, for
// another program's write may have caused them. The file is looked at again as the reader goes
// too: a reader that meets what its earlier passes ruled out could go on forever.
DataPacket readMapped(MappedFile& mapped, int fd, const struct stat& info, const std::string& path,
                      const OpenBudget& budget, SystemCalls& calls) {
    auto checkUnchanged = [&] {
        if (mapped.cutShort() || !unchanged(fd, info, calls))
            failChanged(path);
    };
    try {
        DataPacket packet = readPacketXml(mapped.bytes(), path, budget, [&](const char* at) {
            checkUnchanged();
            mapped.passed(at);
        });
        checkUnchanged();
        return packet;
    } catch (...) {
        // Whatever the reader met, memory running out included, may come of another
        // program's write.
        checkUnchanged();
        throw;
    }
}

// The whole content of the open regular file `fd`, described by `info`, read into `buffer`.
std::string_view readAll(int fd, const struct stat& info, const std::string& path,
                         FileBuffer& buffer, const OpenBudget& budget, SystemCalls& calls) {
    auto reserve = [&](std::size_t bytes) {
        checkOpenable(bytes, budget, path);
        if (!buffer.reserve(bytes))
            failTooLarge(bytes, path);
    };
    // One byte more than the file's size, so that the read that finds its end needs no room.
    reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t length = 0;
    while (true) {
        if (length == buffer.capacity())
            reserve(length * 2);
        const SystemResult<std::size_t> count =
            calls.read(fd, buffer.data() + length, buffer.capacity() - length);
        if (count.error == EINTR)
            continue;
        if (!count)
            failOpen(path, std::strerror(count.error));
        if (count.value == 0)
            break;
        length += count.value;
    }
    return {buffer.data(), length};
}

}  // namespace

std::string expandFileName(const std::string& fileName, SystemCalls& calls) {
    std::filesystem::path path(fileName);
    if (path.is_relative()) {
        if (const SystemResult<std::string> here = calls.currentFolder())
            path = std::filesystem::path(here.value) / path;
    }
    return path.lexically_normal().string();
}

std::optional<DataPacket> readPacketFile(const std::string& fileName, SystemCalls& calls) {
    const std::string path = expandFileName(fileName, calls);
    try {
        struct stat info {};
        FileDescriptor file = openRegularFile(path, info, calls);
        const OpenBudget budget = OpenBudget::of(calls);
        const auto size = static_cast<std::size_t>(info.st_size);
        if (size >= kMappedFrom) {
            // One byte more, as a read would need it: the same files are refused either way.
            checkOpenable(size + 1, budget, path);
            MappedFile mapped(file.get(), size, calls);
            if (mapped.mapped())
                return readMapped(mapped, file.get(), info, path, budget, calls);
        }
        FileBuffer buffer;
        std::string_view bytes = readAll(file.get(), info, path, buffer, budget, calls);
        // A copy is whole once read: only a write during the read itself can tear it.
        if (!unchanged(file.get(), info, calls))
            failChanged(path);
        if (bytes.empty())
            return std::nullopt;
        return readPacketXml(bytes, path, budget);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::opening(path);
    }
}

}  // namespace table
