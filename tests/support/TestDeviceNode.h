#pragma once
// A character device node made by a test in its own folder, numbered like the system's
// null device (1:3), for checking that a writer never replaces a device with a file.
// The system's own nodes are never used: a writer that replaced /dev/null would break
// every program on the machine. Making a node needs root (tests run as root).

#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vistrel::testing {

// Makes the node at `path`; false when the system refuses (not root).
inline bool MakeTestDeviceNode(const QString& path) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// True while `path` is still that device node, not a file put in its place.
inline bool IsTestDeviceNode(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, 3);
}

}  // namespace vistrel::testing
