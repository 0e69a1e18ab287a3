/*
 * Gives a file name unchanged when it has no dot, else without its last four characters.
 */
#include "AboutState.h"

namespace vistrel {

QString ProgramNameOf(const QString& fileName) {
    if (!fileName.contains(u'.')) return fileName;
    return fileName.size() <= 4 ? QString() : fileName.left(fileName.size() - 4);
}

}  // namespace vistrel
