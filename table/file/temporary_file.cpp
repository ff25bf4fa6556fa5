#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "save_target.h"

namespace table {
namespace {

// ".<stem>.<up to 9 digits>.tmp"
constexpr std::size_t kDigits = 9;
constexpr std::size_t kAroundStem = 1 + 1 + kDigits + 4;
// "~" and 8 hexadecimal digits.
constexpr std::size_t kHashMark = 9;

std::uint32_t fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::size_t longestName(const std::string& folder, SystemCalls& calls) {
    const SystemResult<long> limit = calls.longestName(folder.c_str());
    return limit && limit.value > 0 ? static_cast<std::size_t>(limit.value) : 255;
}

// The part of the temporary names of `base` that comes from it: `base` itself where the
// names fit in `nameMax` bytes, otherwise as much of it as fits, cut between characters and
// told apart from other names that begin alike by a hash of the whole.
std::string stemOf(const std::string& base, std::size_t nameMax) {
    if (base.size() + kAroundStem <= nameMax)
        return base;
    std::size_t keep = nameMax > kAroundStem + kHashMark ? nameMax - kAroundStem - kHashMark : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    char hash[kHashMark + 1];
    std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(fnv1a(base)));
    return base.substr(0, keep) + hash;
}

// Whether `name` is ".<stem>.<digits>.tmp".
bool isTemporaryNameOf(const std::string& name, const std::string& stem) {
    const std::string head = "." + stem + ".", tail = ".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::size_t digits = name.size() - head.size() - tail.size();
    if (digits > kDigits)
        return false;
    for (std::size_t i = head.size(); i < head.size() + digits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks the file just created as `path`. False when a cleaner of abandoned files got to it
// first: it holds the lock, or has removed the name, and the file is not ours to use.
bool lockAsOwn(int fd, const std::string& path, SystemCalls& calls) {
    if (calls.lockExclusive(fd) == EWOULDBLOCK)
        return false;
    // Where the file system has no locks, no cleaner can take the file either.
    struct stat opened {
    }, named{};
    return calls.fstat(fd, opened) == 0 && calls.lstat(path.c_str(), named) == 0 &&
           sameFile(opened, named);
}

}  // namespace

TemporaryFile::~TemporaryFile() {
    if (!path_.empty())
        calls_.unlink(path_.c_str());
}

int TemporaryFile::create(const std::string& target, mode_t mode) {
    const std::string folder = folderOf(target);
    const std::string stem = stemOf(target.substr(folder.size()), longestName(folder, calls_));
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path =
            folder + "." + stem + "." + std::to_string(random() % 1000000000) + ".tmp";
        const SystemResult<int> opened =
            calls_.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (opened.error == EEXIST)
            continue;
        if (!opened)
            return opened.error;
        FileDescriptor fd(opened, calls_);
        if (lockAsOwn(fd.get(), path, calls_)) {
            const SystemResult<int> duplicated = calls_.duplicate(fd.get());
            if (!duplicated) {
                calls_.unlink(path.c_str());
                return duplicated.error;
            }
            path_ = std::move(path);
            fd_ = std::move(fd);
            lock_ = FileDescriptor(duplicated, calls_);
            return 0;
        }
    }
    return EEXIST;
}

int TemporaryFile::close() {
    return calls_.close(fd_.release());
}

void removeAbandonedTemporaryFiles(const std::string& target, SystemCalls& calls) {
    const std::string folder = folderOf(target);
    const std::string stem = stemOf(target.substr(folder.size()), longestName(folder, calls));
    FileDescriptor dir(calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), calls);
    if (!dir)
        return;
    const SystemResult<std::vector<std::string>> names = calls.entries(dir.get());
    for (const std::string& name : names.value) {
        struct stat named {
        }, opened{};
        if (!isTemporaryNameOf(name, stem) || calls.lstatAt(dir.get(), name.c_str(), named) != 0 ||
            !S_ISREG(named.st_mode)) {
            continue;
        }
        FileDescriptor fd(calls.openAt(dir.get(), name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                          calls);
        // Unlocked: no live save holds it. Locked by us now, so that none can take it up
        // while it is removed; and still the file of that name, which a save may have renamed
        // and another made anew between the look at the name and the lock.
        if (fd && calls.lockExclusive(fd.get()) == 0 && calls.fstat(fd.get(), opened) == 0 &&
            sameFile(opened, named) && calls.lstatAt(dir.get(), name.c_str(), named) == 0 &&
            sameFile(opened, named)) {
            calls.unlinkAt(dir.get(), name.c_str());
        }
    }
}

}  // namespace table
