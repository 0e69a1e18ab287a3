#include "PictureFileSource.h"

#include <sys/stat.h>

#include "LocalFileName.h"
#include "PictureLoader.h"

namespace vistrel {

std::optional<PictureFileSource::FileStamp> PictureFileSource::StampOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &info) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.device = std::uint64_t(info.st_dev);
    stamp.inode = std::uint64_t(info.st_ino);
    stamp.size = std::int64_t(info.st_size);
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

QImage PictureFileSource::Load(const QString& path) {
    // Taken before reading, so a write that lands during the read is seen next time.
    const std::optional<FileStamp> stamp = StampOf(path);
    if (stamp && path == path_ && stamp == stamp_) {
        if (!error_.empty()) throw PictureLoadError(error_);
        return picture_;
    }
    path_ = path;
    stamp_ = stamp;  // nothing to compare with next time when the file is missing
    picture_ = QImage();
    error_.clear();
    ++decodeCount_;
    try {
        picture_ = LoadPicture(path);
    } catch (const PictureLoadError& error) {
        error_ = error.what();
        throw;
    }
    return picture_;
}

}  // namespace vistrel
