#pragma once
// Another user, for tests of what one user may do to another's files: run as root, a test
// gets the system's unprivileged user "nobody", and runs work as that user in a child
// process; run as anyone else, it has no other user and skips.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace testing_support {

// Whether this process may take other users' identities (it runs as root).
inline bool canActAsOtherUser() {
    return geteuid() == 0;
}

// The other user and its group: the system's "nobody".
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// Runs `work` in a child process as the other user when this process is root, as this user
// otherwise, and returns what it returned, or "exception: <what>" when it threw.
inline std::string runAsUnprivilegedUser(const std::function<std::string()>& work) {
    int channel[2];
    if (pipe(channel) != 0)
        return "pipe failed";
    pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return "fork failed";
    }
    if (child == 0) {
        close(channel[0]);
        std::string result;
        if (canActAsOtherUser() &&
            (setgroups(0, nullptr) != 0 || setgid(kOtherGid) != 0 || setuid(kOtherUid) != 0)) {
            result = "could not become the other user";
        } else {
            try {
                result = work();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            }
        }
        for (std::size_t done = 0; done < result.size();) {
            ssize_t written = write(channel[1], result.data() + done, result.size() - done);
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

}  // namespace testing_support
