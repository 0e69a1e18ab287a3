/*
 * Converts file names between the bytes the file system holds and QStrings. Runs of valid UTF-8
 * are decoded as Qt would decode them, and each other byte b becomes the lone low surrogate
 * kEscapeBase + b, which encoding turns back into the same byte. The resolving functions mend
 * names that reached the program in another form: either Qt's own decoding, where such bytes
 * became U+FFFD, or the \xNN text that PrintableFileName prints. They do this by testing candidate
 * byte names with lstat or stat and by scanning folder entries. MakeFolders walks the encoded path
 * one prefix at a time.
 */
#include "LocalFileName.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace vistrel {

namespace {

// Only bytes 0x80..0xFF are ever escaped, giving U+DC80..U+DCFF; a byte below 0x80 is always a
// valid one-byte sequence.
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
    // A lead byte too near the end returns 0, so it is escaped alone; its continuation bytes then
    // fall to the final else branch above and are escaped one by one.
    if (at + length > bytes.size()) return 0;
    // Example: "lat\xE9.png" has lead 0xE9, which asks for length 3, but the next byte is '.'
    // (0x2E), below 0x80, so 0 is returned.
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
    // An empty folder stands for the first part of a relative name and is read as the current
    // directory; closedir runs on every return.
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
    // When two entries show as the same text, for example because both hold different invalid
    // bytes that appear as U+FFFD, the answer is empty, so the caller keeps the name as given.
    return matches == 1 ? found : QByteArray();
}

// "\xNN" for one byte.
QString EscapedByte(unsigned byte) { return QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0')); }

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The name whose \xNN escapes are the bytes they stand for: the reverse of
// PrintableFileName.
QString UnescapedFileName(const QString& name) {
    QByteArray bytes;
    qsizetype runStart = 0;
    // The bound keeps four characters in reach for "\\xNN". Example "lat\\xE9.png": at i = 3 the
    // bytes become "lat" plus 0xE9, and the scan resumes at ".png".
    for (qsizetype i = 0; i + 3 < name.size(); ++i) {
        if (name[i] != QLatin1Char('\\') || name[i + 1] != QLatin1Char('x')) continue;
        const int high = HexDigit(name[i + 2]), low = HexDigit(name[i + 3]);
        // A backslash and x not followed by two hex digits stay as text.
        if (high < 0 || low < 0) continue;
        bytes += EncodeFileName(name.mid(runStart, i - runStart));
        bytes += char(high * 16 + low);
        runStart = i + 4;
        i += 3;
    }
    bytes += EncodeFileName(name.mid(runStart));
    // Decoding the gathered bytes lets escaped bytes that form valid UTF-8 together, such as
    // \xC3\xA9, become the character they spell.
    return DecodeFileName(bytes);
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
        // The whole valid run before the bad byte is converted in one call rather than one
        // sequence at a time.
        name += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
        // The cast keeps bytes 0x80..0xFF from turning into negative values; bytes below 0x80
        // never reach this line.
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
        // Example: U+10080 is stored as D800 DC80, and that DC80 must stay text rather than become
        // byte 0x80.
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
    // A URL that names another host is left to QUrl's own conversion.
    if (!host.isEmpty() && host != QLatin1String("localhost")) return url.toLocalFile();
    // The fully encoded path keeps each %XX as written, so fromPercentEncoding yields the raw
    // bytes; toLatin1 loses nothing because that form is ASCII.
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString ResolveDecodedFileName(const QString& name) {
    // A name holding a real U+FFFD that exists as its own UTF-8 bytes returns here untouched.
    if (!name.contains(kReplacement) || Exists(EncodeFileName(name))) return name;
    const QStringList parts = name.split(QLatin1Char('/'));
    QByteArray path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const QString& part = parts[i];
        QByteArray bytes = EncodeFileName(part);
        // A part is searched for in its folder only when its encoded bytes do not exist under the
        // path built so far; lstat lets a dangling link count as existing.
        if (part.contains(kReplacement) && !Exists(path + bytes)) {
            bytes = EntryShownAs(path, part);
            // One part that cannot be resolved gives back the whole name unchanged, which
            // ResolveTypedFileName relies on.
            if (bytes.isEmpty()) return name;
        }
        path += bytes;
    }
    return DecodeFileName(path);
}

bool FileNameExists(const QString& name) {
    struct stat info {};
    // Unlike Exists, stat follows links, so a dangling link is false here.
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &info) == 0;
}

QString PrintableFileName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool paired = i > 0 && name[i - 1].isHighSurrogate();
        // Example: C1 control U+0085 prints as "\\xc2\\x85", its UTF-8 bytes, while an escaped
        // byte U+DCE9 prints as "\\xe9".
        if (IsEscapedByte(name[i]) && !paired)
            shown += EscapedByte(c - kEscapeBase);
        else if (c < 0x20 || c == 0x7F)
            shown += EscapedByte(c);
        else if (c >= 0x80 && c < 0xA0)  // C1 controls, as their UTF-8 bytes
            shown += EscapedByte(0xC2) + EscapedByte(c);
        else
            shown += name[i];
    }
    return shown;
}

QString ResolveTypedFileName(const QString& name) {
    if (FileNameExists(name)) return name;
    const QString decoded = ResolveDecodedFileName(name);
    // ResolveDecodedFileName returns its input when it fails, so a different answer means it found
    // a file.
    if (decoded != name) return decoded;
    const QString unescaped = UnescapedFileName(name);
    return FileNameExists(unescaped) ? unescaped : name;
}

QString MakeFolders(const QString& path) {
    const QByteArray bytes = EncodeFileName(path);
    // Each folder on the way, from the top: one that exists already is fine.
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // Example "/a/b": mkdir is called on "/a" and then "/a/b"; the leading '/' alone is never
        // tried.
        if (end < bytes.size() && bytes[end] != '/') continue;
        if (::mkdir(bytes.left(end).constData(), 0777) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    struct stat info {};
    if (::stat(bytes.constData(), &info) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    // EEXIST is accepted in the loop even when the last name is a regular file, so the final stat
    // is what rejects it; an empty path fails the stat.
    if (!S_ISDIR(info.st_mode)) return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    return {};
}

}  // namespace vistrel
