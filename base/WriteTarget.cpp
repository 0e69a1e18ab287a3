/*
 * Checks a path before anything opens it and records in a WriteTarget why it may not be written.
 * lstat looks at the path itself, so a link is judged by where realpath finally leads: that file
 * must exist, be regular and share the link's owner. A path that is not a link must itself be
 * regular. Either way the checked file needs at least one write bit in its mode.
 */
#include "WriteTarget.h"

#include <QFile>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace vistrel {

namespace {

// What a file that is not a regular file is, for the message.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

bool HasWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// The file a link finally leads to, every link on the way resolved; empty when it leads
// nowhere.
QByteArray ResolvedLink(const QByteArray& path) {
    // realpath with a null buffer allocates its result with malloc; the unique_ptr frees it on
    // every return, and a null result (a broken link, a loop) gives an empty array.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr), &std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

}  // namespace

WriteTarget CheckWriteTarget(const QByteArray& path) {
    WriteTarget target{path, false, QString()};
    struct stat entry {};
    // When lstat fails the path counts as a new file: exists stays false and refusal empty, so
    // Allowed() is true.
    if (::lstat(path.constData(), &entry) != 0) return target;  // a new file
    target.exists = true;
    // Starts as the path's own entry, so the checks after the branch use the path's mode when it
    // is not a link.
    struct stat file = entry;
    if (S_ISLNK(entry.st_mode)) {
        target.file = ResolvedLink(path);
        const QString shown = QFile::decodeName(target.file);
        // realpath already resolved every link, so this lstat gives the final file's type and
        // owner.
        if (target.file.isEmpty() || ::lstat(target.file.constData(), &file) != 0) {
            target.refusal = QStringLiteral("It is a symbolic link that leads nowhere.");
            return target;
        }
        if (!S_ISREG(file.st_mode)) {
            target.refusal = QStringLiteral("It is a symbolic link to \"%1\", which is %2, not a regular file.")
                                 .arg(shown, KindOf(file.st_mode));
            return target;
        }
        if (file.st_uid != entry.st_uid) {
            target.refusal =
                QStringLiteral("It is a symbolic link to \"%1\", a file that belongs to another user than the link.")
                    .arg(shown);
            return target;
        }
    } else if (!S_ISREG(file.st_mode)) {
        target.refusal = QStringLiteral("It is %1, not a regular file.").arg(KindOf(file.st_mode));
        return target;
    }
    // Only the mode bits are tested, not the caller's access: a 0444 file is refused even for
    // root.
    if (!HasWriteBit(file.st_mode)) target.refusal = QStringLiteral("It is read-only.");
    return target;
}

}  // namespace vistrel
