#pragma once
// Rules for the name under which an update is fetched and saved.

#include <QString>
#include <QUrl>

#include <functional>

namespace vistrel {

// True when nothing is left of `name` after removing blanks and control characters at
// both ends.
bool IsBlankFileName(const QString& name);

// True when `name` names a file directly in a folder: no folder part ("/" or "\"), not
// "." or "..", not absolute, no control character anywhere, and whole Unicode text (no
// lone surrogate, no noncharacter such as U+FFFE).
bool IsPlainFileName(const QString& name);

// The address of the file `name` in the server folder `folderUrl` (which ends in "/");
// characters such as "#" or "?" are part of the name, not of the address's syntax.
QUrl FileUrlIn(const QString& folderUrl, const QString& name);

// `name` when `taken` says it is free, else the first free one of "stem (1).ext",
// "stem (2).ext", ... as browsers name a second download of the same file. The
// extension is the part from the last "." on ("a.tar.gz" keeps ".tar.gz" together); a
// name that starts with its only "." has none. Empty when the first 9999 are all taken.
QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken);

// `name` shortened for a message text: at most `maxChars` characters, the middle
// replaced by "..." so that the start and the extension stay readable. Shorter names
// are returned as they are.
QString ElidedFileName(const QString& name, int maxChars = 64);

}  // namespace vistrel
