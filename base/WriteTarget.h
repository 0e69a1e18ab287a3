#pragma once
// The rule for every file the program writes over or adds to in place (saved results,
// the batch inspector's marked copies and reports): only a regular file, or a symbolic
// link that leads to a regular file owned by the link's owner (the rule the Linux kernel
// applies to links in shared folders), and only one with a write permission bit, also
// for a user such as root whom the system would let write it anyway. Anything else is
// refused before it is opened: a folder, a named pipe (which would make a writer wait),
// a device (a write through the link would replace /dev/null with a regular file), a
// socket, a link to any of these or to somebody else's file, a link that leads nowhere.
// The settings file applies the same rule (ProfileFile).

#include <QByteArray>
#include <QString>

namespace vistrel {

struct WriteTarget {
    // The file to write: the path itself, or the regular file its link leads to (the link
    // stays a link). Names are bytes, as the file system gives them.
    QByteArray file;
    bool exists = false;
    // Why nothing may be written there, as a sentence ("It is a named pipe, not a regular
    // file."); empty when the write may go ahead.
    QString refusal;

    bool Allowed() const { return refusal.isEmpty(); }
};

// Looks at `path` (bytes) without opening it.
WriteTarget CheckWriteTarget(const QByteArray& path);

}  // namespace vistrel
