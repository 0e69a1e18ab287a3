#pragma once
// Whether a picture file ends before its picture does.
//
// Qt's JPEG, BMP and GIF readers decode a file that was cut short (a copy or a transfer
// that stopped midway) without complaint: what is missing comes out gray or black, or
// (an interlaced GIF) as copies of the rows that came. An inspection must not judge a
// lens on a picture that is partly made up, so the loader asks this of every picture.
// The readers of PNG, TIFF (strips or tiles), WebP and ICO fail on such a file; for them
// this names the reason, before any decoding.
//
//   JPEG  its data runs to the end-of-image marker that closes its last scan;
//   BMP   (uncompressed) it holds a padded row of pixels for each of its rows;
//   GIF   its first image's codes give all of the image's pixels;
//   PNG   it reaches its IEND chunk;
//   TIFF  (classic, not BigTIFF) its first directory and every strip or tile the
//         directory names lie within the file;
//   WebP  it holds as many bytes as its RIFF header states;
//   ICO   its directory and its first picture (the one read) lie within the file.

#include <QByteArray>
#include <QFile>

namespace vistrel {

// Whether `file` (open for reading, in `format` as the loader names it) ends before its
// picture's data does. A file this cannot tell about counts as whole. Keeps the file's
// read position.
bool IsCutShort(QFile& file, const QByteArray& format);

// Whether the loader asks IsCutShort after a successful decoding (JPEG, BMP) rather than
// before the reader opens the file (the others). Before: a cut-short file is never read by
// libpng or libtiff, which print their complaints straight to standard error. After: a
// JPEG or BMP file its decoder fails on is damaged, whatever its length, and is reported
// so.
bool IsCheckedAfterDecoding(const QByteArray& format);

// The same for a JPEG file's bytes: false when its data runs to the end-of-image marker
// that closes the picture's last scan.
bool JpegIsCutShort(const uchar* data, qint64 size);

}  // namespace vistrel
