#pragma once
// Files written whole or not at all: into a temporary file beside the target, flushed
// to the disk, then renamed over it (as QSaveFile does, on the name's own bytes), so that
// a full disk or a crash never leaves half a file. Used for every output the inspector
// and the saved results write. Only what the rule of WriteTarget allows is written over:
// a regular file, or a link to one of the link's owner (the link stays, the file it leads
// to is replaced); anything else is refused and nothing is written.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vistrel {

// Each returns the error to show, "Cannot write "<path>". <reason>" (also for a refused
// target), or empty when the file was written.
QString WriteFileWhole(const QString& path, const QByteArray& bytes);
QString WritePngWhole(const QString& path, const QImage& picture);

}  // namespace vistrel
