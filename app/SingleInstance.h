#pragma once
// One running program per user: a lock file named after the main window's class in
// the user's runtime folder. The lock goes with the process, also when it crashes.

#include <QLockFile>
#include <QString>
#include <memory>

namespace vistrel {

class SingleInstanceLock {
public:
    // `folder` empty: the user's runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstanceLock(QString folder = {});
    ~SingleInstanceLock();

    // Takes the lock without waiting; false when another running program holds it.
    bool TryAcquire();
    bool Held() const { return held_; }
    QString FilePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace vistrel
