#pragma once
// TemporaryFile is the new file a save writes beside its target before renaming it over the
// target. Its name, `.<name>.<number>.tmp`, fits the folder's limit on names however long the
// target's name is. From its creation until it is renamed or removed it holds an exclusive
// lock (flock) on the file, so that a save of the same target, in this process or another,
// can tell a file whose save died, which it removes, from one a live save is still writing or
// about to rename, which it leaves alone.

#include <sys/types.h>

#include <string>

#include "file_descriptor.h"
#include "system/system_calls.h"

namespace table {

class TemporaryFile {
public:
    explicit TemporaryFile(SystemCalls& calls) : calls_(calls) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Unless it was renamed, removes the file; then closes it and gives up its lock.
    ~TemporaryFile();

    // Creates the file, with `mode`, in the folder of the absolute name `target`. Returns 0,
    // or the error number when the folder does not allow it.
    int create(const std::string& target, mode_t mode);

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // Closes the file for writing, keeping its lock until renamed() or the end; returns 0, or
    // the error number closing reports.
    int close();
    // The file now has the target's name; nothing is left to remove, and its lock goes.
    void renamed() {
        path_.clear();
        lock_.reset();
    }

private:
    SystemCalls& calls_;
    std::string path_;
    FileDescriptor fd_;
    // A second descriptor of the file, which holds the lock once fd_ is closed: a lock lasts
    // as long as any descriptor of the open file.
    FileDescriptor lock_;
};

// Removes the temporary files that saves of the absolute name `target` left behind when they
// died: files of its temporary name pattern that no process holds locked. Leaves any file it
// cannot remove.
void removeAbandonedTemporaryFiles(const std::string& target, SystemCalls& calls);

}  // namespace table
