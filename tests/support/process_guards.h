#pragma once
// Guards for the state of the whole process that a test changes for a while: the current
// folder, and its limits on the size of files it writes and on its memory. Each puts back what was
// there when it goes, whichever way the test leaves.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

// Makes `folder` the current folder.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

// Gives this process a soft limit of `bytes` on `resource` (RLIMIT_AS, RLIMIT_DATA, ...).
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t bytes) : resource_(resource) {
        getrlimit(resource_, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        if (setrlimit(resource_, &limit) != 0)
            throw std::runtime_error("setrlimit failed");
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;
    ~ResourceLimit() { setrlimit(resource_, &previous_); }

private:
    int resource_;
    rlimit previous_{};
};

// Lets this process write no file beyond `bytes` bytes: a write past it fails with EFBIG
// (File too large), a real fault as a full disk is, instead of the signal ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : limit_(RLIMIT_FSIZE, bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previousAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { sigaction(SIGXFSZ, &previousAction_, nullptr); }

private:
    ResourceLimit limit_;
    struct sigaction previousAction_ {};
};

}  // namespace testing_support
