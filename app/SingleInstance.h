#pragma once
// One running program per user: an advisory lock (flock) on a file named after the main
// window's class in the user's runtime folder. The kernel drops the lock when its holder
// ends, also when it crashes or is killed, so only a running program ever holds it; what
// the file contains does not matter.

#include <QString>

namespace vistrel {

class SingleInstanceLock {
public:
    // `folder` empty: the user's runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstanceLock(QString folder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock without waiting; false only when another running program holds it.
    // A lock file that cannot be used for any other reason (a folder or a link in its
    // place, no permission, a file system without locks) does not keep the program from
    // starting: the reason is written to the standard error stream, kept in Problem(),
    // and the result is true.
    bool TryAcquire();
    bool Held() const { return fd_ >= 0; }
    QString FilePath() const { return path_; }
    // Why the lock file could not be used, or empty.
    QString Problem() const { return problem_; }

private:
    void Unusable(const QString& reason);

    QString path_;
    int fd_ = -1;
    bool acquired_ = false;
    QString problem_;
};

}  // namespace vistrel
