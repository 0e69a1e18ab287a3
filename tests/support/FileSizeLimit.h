#pragma once
// A full disk for one piece of work: the work runs in a child process whose files may
// not grow past a number of bytes (RLIMIT_FSIZE), with SIGXFSZ ignored, so that a write
// past the limit fails with EFBIG as a write onto a full disk fails with ENOSPC. The
// limit holds for root as well, and needs neither a small file system nor privileges.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::testing {

// The exit status of `work` (0 for true, 1 for false) run in a child process under the
// limit; 3 when the limit could not be set, -1 when the child did not end normally.
inline int RunWithFileSizeLimit(rlim_t bytes, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        bool done = false;
        try {
            done = work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vistrel::testing
