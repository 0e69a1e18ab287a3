#pragma once
// The blemish map counted inside SQLite by an aggregate function of the program's own,
// vistrel_blemish_map(fx, fy, cells): one pass over the rows, each put in its cell by
// BlemishMap::CellOf. SQLite has no hash grouping: a GROUP BY over two million blemishes
// sorts them all, some ten times slower than this pass.

#include <QSqlDatabase>

namespace vistrel {

inline constexpr const char* kBlemishMapFunction = "vistrel_blemish_map";

// Makes the function known on `db`'s connection (a SQLite one); false when it is not
// SQLite or the function cannot be added. Adding it again is harmless.
bool AddBlemishMapFunction(const QSqlDatabase& db);

// The counts the function returned (a BLOB of cells x cells 64-bit counts, row by row),
// added to `map`; false when the blob does not fit `map`.
class BlemishMap;
bool AddBlemishMapBlob(BlemishMap& map, const QByteArray& blob);

}  // namespace vistrel
