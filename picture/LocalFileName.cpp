#include "LocalFileName.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace vistrel {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr QChar kReplacement(0xFFFD);

// Length of the valid UTF-8 sequence that starts at `at`, or 0 when there is none
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
int Utf8SequenceLength(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (int i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

bool IsEscapedByte(QChar c) { return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF; }

bool Exists(const QByteArray& bytes) {
    struct stat info {};
    return ::lstat(bytes.constData(), &info) == 0;
}

// The bytes of the one entry of `folder` that Qt would show as `shown`, or nothing.
QByteArray EntryShownAs(const QByteArray& folder, const QString& shown) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.isEmpty() ? "." : folder.constData()), ::closedir);
    if (!dir) return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    return matches == 1 ? found : QByteArray();
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const int length = Utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
        name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
        runStart = ++at;
    }
    name += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
    return name;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A low surrogate that completes a pair is text, not an escaped byte.
        const bool paired = i > 0 && name[i - 1].isHighSurrogate();
        if (!IsEscapedByte(name[i]) || paired) continue;
        bytes += QStringView(name).mid(runStart, i - runStart).toUtf8();
        bytes += char(name[i].unicode() - kEscapeBase);
        runStart = i + 1;
    }
    bytes += QStringView(name).mid(runStart).toUtf8();
    return bytes;
}

QString LocalFileOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")) return url.toLocalFile();
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString ResolveDecodedFileName(const QString& name) {
    if (!name.contains(kReplacement) || Exists(EncodeFileName(name))) return name;
    const QStringList parts = name.split(QLatin1Char('/'));
    QByteArray path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const QString& part = parts[i];
        QByteArray bytes = EncodeFileName(part);
        if (part.contains(kReplacement) && !Exists(path + bytes)) {
            bytes = EntryShownAs(path, part);
            if (bytes.isEmpty()) return name;
        }
        path += bytes;
    }
    return DecodeFileName(path);
}

bool FileNameExists(const QString& name) {
    struct stat info {};
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &info) == 0;
}

}  // namespace vistrel
