#pragma once
// A file's bytes read and written whole, for tests that set up or look at files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vistrel::testing {

// The file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` as the whole file (a test failure when it cannot be opened).
inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace vistrel::testing
