#pragma once
// Where a save puts its bytes, and whether it may: the target a file name leads to, following
// symbolic links the way the kernel protects them in shared folders, and the checks that
// refuse a target before anything is written.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "system/system_calls.h"

namespace table {

struct SaveTarget {
    std::string file;                     // where the bytes go
    std::optional<struct stat> existing;  // the regular file there now, if any
};

// Resolves the expanded name `path`. A symbolic link is followed to the file it names (a
// dangling one is replaced by the file), unless it lies in a sticky folder others may write
// to and neither the user nor the folder's owner owns it. Throws EFCreateError naming `path`
// when a link may not be followed, when the target is a folder or not a regular file,
// when the user may not write the file there now (for root: a file no one may write), and
// when the name cannot be looked at for any reason but that nothing is there.
SaveTarget resolveSaveTarget(const std::string& path, SystemCalls& calls);

// The folder of the absolute name `path`, with its closing slash.
std::string folderOf(const std::string& path);

}  // namespace table
