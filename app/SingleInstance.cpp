#include "SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace vistrel {

namespace {
constexpr const char* kLockName = "TVistrel_Form.lock";
}

SingleInstanceLock::SingleInstanceLock(QString folder) {
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    path_ = QDir(folder).filePath(QString::fromLatin1(kLockName));
    lock_ = std::make_unique<QLockFile>(path_);
    // A lock is stale only when the process that took it is gone, never by its age.
    lock_->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() {
    if (held_) lock_->unlock();
}

bool SingleInstanceLock::TryAcquire() {
    if (!held_) held_ = lock_->tryLock(0);
    return held_;
}

}  // namespace vistrel
