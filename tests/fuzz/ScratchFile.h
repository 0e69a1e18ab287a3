#pragma once
// A file in a private scratch folder (in memory when /dev/shm exists) for targets whose
// code under test reads a path. One folder per process, removed at exit.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace vistrel::fuzz {

inline QString ScratchFolder() {
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vistrel-fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/vistrel-fuzz-XXXXXX"));
    return folder.path();
}

// Writes `data` to the scratch file `name` and returns its path.
inline QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size) {
    const QString path = ScratchFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

}  // namespace vistrel::fuzz
