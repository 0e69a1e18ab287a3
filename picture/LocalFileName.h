#pragma once
// File names as the file system gives them.
//
// A Linux file name is a string of bytes. Qt 6 decodes names as UTF-8 and turns every
// byte that is not part of valid UTF-8 into U+FFFD, so a name such as "lat\xE9.png"
// (Latin-1) no longer names its file once it is a QString. The functions here keep such
// a byte as a lone low surrogate U+DC80..U+DCFF instead (the "surrogate escape" scheme),
// which valid UTF-8 can never produce, so the name goes back to the same bytes. Names
// that are valid UTF-8 give the same QString as Qt's own decoding.

#include <QByteArray>
#include <QString>

class QUrl;

namespace vistrel {

// The bytes of a file name (a command-line argument, a directory entry) as a QString.
QString DecodeFileName(const QByteArray& bytes);
// The bytes of a name made by DecodeFileName or by Qt; the reverse of DecodeFileName.
QByteArray EncodeFileName(const QString& name);

// The local file named by a file: URL, its percent-encoded bytes kept as they are
// (QUrl::toLocalFile would decode them as UTF-8). Empty for a URL that is not local.
QString LocalFileOfUrl(const QUrl& url);

// A name that Qt decoded itself (a file dialog's answer), in which bytes that are not
// UTF-8 became U+FFFD: each part of the path that does not exist under that name is
// looked up among the entries of its folder, and the one entry Qt would show under that
// name gives its bytes. Names that exist, or that cannot be told apart, come back as
// they are.
QString ResolveDecodedFileName(const QString& name);

// True when `name` exists (a link counts as its target).
bool FileNameExists(const QString& name);

// `name` as text a terminal or a report can carry: each byte that is not UTF-8 and each
// control character as \xNN (lower-case hexadecimal), the rest as it is.
QString PrintableFileName(const QString& name);

// A name typed by the operator where a file dialog could not list the file: as typed
// when a file of that name exists; otherwise with its U+FFFD resolved as
// ResolveDecodedFileName does, or with its \xNN escapes (the form PrintableFileName
// prints) turned into their bytes, whichever names an existing file. Else as typed.
QString ResolveTypedFileName(const QString& name);

// Creates the folder `path` and the folders leading to it that do not exist yet. Empty
// on success, else the system's reason.
QString MakeFolders(const QString& path);

}  // namespace vistrel
