#include "AboutState.h"

namespace vistrel {

QString ProgramName;
QString CurrentVersion;
QString ServerFolderUrl;
QString UpdateFileName;
QString UpdateFileSha256;
QString OnlineVersion;
QString OnlineWebsite;
QString UpdateMessage;

QString ProgramNameOf(const QString& fileName) {
    if (!fileName.contains(u'.')) return fileName;
    return fileName.size() <= 4 ? QString() : fileName.left(fileName.size() - 4);
}

}  // namespace vistrel
