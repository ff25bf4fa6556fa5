#pragma once
// TemporaryFile is the new file a save writes beside its target before renaming it over the
// target. Its name, `.<name>.<number>.tmp`, fits the folder's limit on names however long the
// target's name is. While it lives it holds an exclusive lock (flock) on the file, so that a
// later save of the same target can tell a file whose save died, which it removes, from one a
// live save is still writing, which it leaves alone.

#include <sys/types.h>

#include <string>

#include "file/system_calls.h"
#include "file_descriptor.h"

namespace table {

class TemporaryFile {
public:
    explicit TemporaryFile(SystemCalls& calls) : calls_(calls) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Closes the file and, unless it was renamed, removes it.
    ~TemporaryFile();

    // Creates the file, with `mode`, in the folder of the absolute name `target`. Returns
    // false, with errno set, when the folder does not allow it.
    bool create(const std::string& target, mode_t mode);

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // Closes the file; returns false, with errno set, when closing reports an error.
    bool close();
    // The file now has the target's name; nothing is left to remove.
    void renamed() { path_.clear(); }

private:
    SystemCalls& calls_;
    std::string path_;
    FileDescriptor fd_;
};

// Removes the temporary files that saves of the absolute name `target` left behind when they
// died: files of its temporary name pattern that no process holds locked. Leaves any file it
// cannot remove.
void removeAbandonedTemporaryFiles(const std::string& target);

}  // namespace table
