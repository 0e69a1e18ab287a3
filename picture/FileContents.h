#pragma once
// The bytes of an open file, for checks that walk a picture file's structure: mapped into
// memory where the file system allows it (no copy of a large file), read otherwise.

#include <QByteArray>
#include <QFile>

namespace vistrel {

class FileContents {
public:
    // Keeps `file`'s read position. Empty when the file cannot be read.
    explicit FileContents(QFile& file);
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    const uchar* Data() const { return data_; }
    qint64 Size() const { return size_; }

private:
    QFile& file_;
    uchar* mapped_ = nullptr;
    QByteArray read_;  // when the file could not be mapped
    const uchar* data_ = nullptr;
    qint64 size_ = 0;
};

}  // namespace vistrel
