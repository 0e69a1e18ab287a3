#pragma once
// Whether a picture file ends before its picture does.
//
// Qt's JPEG and BMP readers decode a file that was cut short (a copy or a transfer that
// stopped midway) without complaint: what is missing comes out gray or black. An
// inspection must not judge a lens on a picture that is partly made up, so the loader
// asks this first. Formats whose readers fail on a cut-short file (PNG, TIFF, WebP, GIF)
// are not looked at.

#include <QByteArray>
#include <QFile>

namespace vistrel {

// Whether `file` (open for reading, in `format` as the loader names it) ends before its
// picture's data does. A file this cannot tell about counts as whole. Moves the file's
// read position.
bool IsCutShort(QFile& file, const QByteArray& format);

// The same for a JPEG file's bytes: false when its data runs to the end-of-image marker
// that closes the picture's last scan.
bool JpegIsCutShort(const uchar* data, qint64 size);

}  // namespace vistrel
