#pragma once
// A picture file followed on disk. The file is decoded again only when it changed: its
// identity (device and inode, so a link counts as its target), size, modification or
// status-change time. Otherwise the picture decoded last is handed out again, without
// a copy (QImage shares it until someone writes into it).

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

class PictureFileSource {
public:
    // The picture of the file `path` as it is on disk now. Throws PictureLoadError with
    // the loader's text when it cannot be opened or decoded; an unchanged file that
    // failed fails again the same way without being read.
    QImage Load(const QString& path);

    // How many times a file was actually read and decoded.
    long DecodeCount() const { return decodeCount_; }

private:
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const QString& path);

    QString path_;
    std::optional<FileStamp> stamp_;
    QImage picture_;
    std::string error_;  // the loader's text when the stamped file failed
    long decodeCount_ = 0;
};

}  // namespace vistrel
