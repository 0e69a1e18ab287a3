#pragma once
// results.csv, the table of saved results, grown one row at a time. Several stations may
// save into one results folder at once, and a save may be cut off (a crash, power loss,
// a full disk), so a row is added in place, never by rewriting the file: under an
// exclusive lock on the file (flock), with one write at its end, taken back when the
// write does not go through whole. The file is written only when WriteTarget allows it.
//
// A file that ends inside a row (cut off while an earlier row was written, by this or
// another program) is not built upon: the cut row is closed first (an open quoted field
// closed, the line ended, zero bytes left by a crash dropped), so that it stays a row of
// its own and the new row begins on a line of its own; the caller is told.

#include <QByteArray>
#include <QString>

namespace vistrel {

struct CsvAppend {
    QString error;    // why the row was not added ("Cannot write "<path>". <reason>"), or empty
    QString repair;   // what was mended at the file's end before the row, or empty
};

// Adds `row` (a CSV line ending in CRLF) to the file at `path`, created when missing,
// with `header` first when the file is new or empty. Waits for another writer's lock for
// at most kLockWaitMs.
CsvAppend AppendCsvRow(const QString& path, const QByteArray& header, const QByteArray& row);

inline constexpr int kLockWaitMs = 5000;

}  // namespace vistrel
