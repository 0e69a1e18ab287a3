#include "DownloadName.h"

#include <QDir>

namespace vistrel {

bool IsBlankFileName(const QString& name) {
    for (const QChar c : name)
        if (c.unicode() > u' ') return false;
    return true;
}

bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    if (name.contains(u'/') || name.contains(u'\\') || QDir::isAbsolutePath(name)) return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

QUrl FileUrlIn(const QString& folderUrl, const QString& name) {
    QUrl url(folderUrl);
    url.setPath(url.path(QUrl::FullyDecoded) + name, QUrl::DecodedMode);
    return url;
}

}  // namespace vistrel
