#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vistrel {

namespace {
constexpr const char* kLockName = "TVistrel_Form.lock";
}

SingleInstanceLock::SingleInstanceLock(QString folder) {
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    path_ = QDir(folder).filePath(QString::fromLatin1(kLockName));
}

SingleInstanceLock::~SingleInstanceLock() {
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (fd_ >= 0) ::close(fd_);
}

void SingleInstanceLock::Unusable(const QString& reason) {
    problem_ = QStringLiteral("The single-instance lock %1 cannot be used (%2); starting without it.")
                   .arg(path_, reason);
    std::fprintf(stderr, "Vistrel: %s\n", problem_.toLocal8Bit().constData());
}

bool SingleInstanceLock::TryAcquire() {
    if (acquired_) return true;
    acquired_ = true;
    // Never follows a link and never blocks on a FIFO; a folder fails to open for writing.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        Unusable(QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            acquired_ = false;  // a running program holds it; a later try may succeed
            return false;
        }
        Unusable(QString::fromLocal8Bit(std::strerror(error)));
        return true;
    }
    fd_ = fd;
    return true;
}

}  // namespace vistrel
