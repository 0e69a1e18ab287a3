// The name check of the update download. Input: the name from the index, then zero
// bytes and names already taken in the folder.
//
// Checked: a name that passes IsPlainFileName stays one file of the target folder and
// one file of the server folder; the free name is plain too, not taken, and keeps the
// name's extension; the elided name for messages is short and leaves short names alone.
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "DownloadName.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QChar(u'\0'));
    const QString name = parts.first();
    const QSet<QString> taken(parts.begin(), parts.end());

    const bool blank = vistrel::IsBlankFileName(name);
    const bool plain = vistrel::IsPlainFileName(name);
    FUZZ_CHECK(!(name.isEmpty() && plain));

    const QString elided = vistrel::ElidedFileName(name, 64);
    FUZZ_CHECK(elided.size() <= 64);
    FUZZ_CHECK(name.size() > 64 || elided == name);
    FUZZ_CHECK(elided.isEmpty() || !elided.front().isLowSurrogate());
    FUZZ_CHECK(elided.isEmpty() || !elided.back().isHighSurrogate());
    if (!plain || blank) return 0;

    const QString folder = QStringLiteral("/srv/downloads");
    const QString local = QDir(folder).filePath(name);
    FUZZ_CHECK(QFileInfo(local).absolutePath() == folder);
    FUZZ_CHECK(QFileInfo(local).fileName() == name);

    const QString serverFolder = QStringLiteral("https://updates.example/NAS_file_Share/Vistrel/");
    const QUrl url = vistrel::FileUrlIn(serverFolder, name);
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.host() == QLatin1String("updates.example"));
    FUZZ_CHECK(url.path(QUrl::FullyDecoded) == QStringLiteral("/NAS_file_Share/Vistrel/") + name);
    FUZZ_CHECK(!url.hasQuery() && !url.hasFragment());
    // What goes over the wire names the same file.
    FUZZ_CHECK(QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode).path(QUrl::FullyDecoded) == url.path(QUrl::FullyDecoded));

    const QString free = vistrel::FreeFileName(name, [&](const QString& candidate) { return taken.contains(candidate); });
    FUZZ_CHECK(!free.isEmpty());  // fewer than 9999 names are ever taken here
    FUZZ_CHECK(!taken.contains(free));
    FUZZ_CHECK(vistrel::IsPlainFileName(free));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) FUZZ_CHECK(free.endsWith(name.mid(dot)));
    return 0;
}
