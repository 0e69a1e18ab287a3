/*
 * Gives the bytes of an open QFile, mapped when the mapping succeeds, or else read whole from
 * offset zero with the read position put back; the mapping is released on destruction.
 */
#include "FileContents.h"

namespace vistrel {

FileContents::FileContents(QFile& file) : file_(file) {
    const qint64 size = file.size();
    if (size <= 0) return;
    mapped_ = file.map(0, size);
    if (mapped_) {
        data_ = mapped_;
        size_ = size;
        return;
    }
    const qint64 position = file.pos();
    if (!file.seek(0)) return;
    read_ = file.readAll();
    file.seek(position);
    data_ = reinterpret_cast<const uchar*>(read_.constData());
    size_ = read_.size();
}

FileContents::~FileContents() {
    if (mapped_) file_.unmap(mapped_);
}

}  // namespace vistrel
