#include "DownloadName.h"

#include <QDir>

#include <algorithm>

namespace vistrel {

namespace {

// Where the extension of `name` starts (its size when there is none).
qsizetype ExtensionStart(const QString& name) {
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return name.size();
    // ".tar.gz", ".tar.xz" and the like stay one extension.
    const qsizetype before = name.lastIndexOf(u'.', dot - 1);
    if (before > 0 && name.mid(before, dot - before).compare(u".tar", Qt::CaseInsensitive) == 0) dot = before;
    return dot;
}

// `text` cut to at most `count` UTF-16 units without splitting a surrogate pair, from
// the front (`fromEnd` false) or from the back.
QString CutWhole(const QString& text, qsizetype count, bool fromEnd) {
    if (count >= text.size()) return text;
    if (!fromEnd) {
        if (count > 0 && text[count - 1].isHighSurrogate()) --count;
        return text.left(count);
    }
    qsizetype start = text.size() - count;
    if (start < text.size() && text[start].isLowSurrogate()) ++start;
    return text.mid(start);
}

}  // namespace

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
    // Only whole Unicode text: a lone surrogate or a noncharacter (which an address
    // cannot carry unchanged) names no file that a server offers.
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t code = name[i].unicode();
        if (QChar::isLowSurrogate(code)) return false;
        if (QChar::isHighSurrogate(code)) {
            if (i + 1 == name.size() || !name[i + 1].isLowSurrogate()) return false;
            code = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (QChar::isNonCharacter(code)) return false;
    }
    return true;
}

QUrl FileUrlIn(const QString& folderUrl, const QString& name) {
    QUrl url(folderUrl);
    url.setPath(url.path(QUrl::FullyDecoded) + name, QUrl::DecodedMode);
    return url;
}

QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken) {
    if (!taken(name)) return name;
    const qsizetype extension = ExtensionStart(name);
    const QString stem = name.left(extension);
    const QString suffix = name.mid(extension);
    for (int n = 1; n <= 9999; ++n) {
        // Joined piece by piece: a "%1" in the name itself must stay as it is.
        const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + u')' + suffix;
        if (!taken(candidate)) return candidate;
    }
    return {};
}

QString ElidedFileName(const QString& name, int maxChars) {
    const QString ellipsis = QStringLiteral("...");
    if (name.size() <= maxChars) return name;
    if (maxChars <= ellipsis.size()) return CutWhole(name, maxChars, false);
    const qsizetype room = maxChars - ellipsis.size();
    // The extension, when short, is kept whole at the end.
    const qsizetype extensionSize = name.size() - ExtensionStart(name);
    const qsizetype tail = (extensionSize > 0 && extensionSize <= room / 2) ? std::max(extensionSize, room / 3) : room / 3;
    return CutWhole(name, room - tail, false) + ellipsis + CutWhole(name, tail, true);
}

}  // namespace vistrel
