#pragma once
// Rules for the name under which an update is fetched and saved.

#include <QString>
#include <QUrl>

namespace vistrel {

// True when nothing is left of `name` after removing blanks and control characters at
// both ends.
bool IsBlankFileName(const QString& name);

// True when `name` names a file directly in a folder: no folder part ("/" or "\"), not
// "." or "..", not absolute, and no control character anywhere.
bool IsPlainFileName(const QString& name);

// The address of the file `name` in the server folder `folderUrl` (which ends in "/");
// characters such as "#" or "?" are part of the name, not of the address's syntax.
QUrl FileUrlIn(const QString& folderUrl, const QString& name);

}  // namespace vistrel
