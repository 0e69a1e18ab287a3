/*
 * Registers on a SQLite connection an aggregate that counts (fx, fy) points into a cells x cells
 * grid and returns the grid as one BLOB, and adds such a BLOB into a BlemishMap. SQLite calls Step
 * once per row and Final once per group. The two share a MapState that SQLite keeps for each
 * group: Step allocates its counts vector on the first row, and Final copies it out and frees it.
 * AddBlemishMapBlob reads the same row-major layout that Final writes.
 */
#include "SqliteBlemishMap.h"

#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>
#include <vector>

#include "BlemishMap.h"

namespace vistrel {

namespace {

// The aggregate's state: the counts, made on the first row.
struct MapState {
    int cells = 0;
    std::vector<qint64>* counts = nullptr;
};

void Step(sqlite3_context* context, int, sqlite3_value** values) {
    // sqlite3_aggregate_context zero-fills the state on its first call, so counts stays null until
    // the first row sets the grid up.
    auto* state = static_cast<MapState*>(sqlite3_aggregate_context(context, sizeof(MapState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!state->counts) {
        // The grid size comes from the first row's third argument only; later rows' value is not
        // read.
        const int cells = sqlite3_value_int(values[2]);
        // The 1..1000 bound keeps cells * cells at most one million counts.
        if (cells < 1 || cells > 1000) {
            sqlite3_result_error(context, "vistrel_blemish_map: cells must be 1..1000", -1);
            return;
        }
        state->cells = cells;
        state->counts = new std::vector<qint64>(std::size_t(cells * cells), 0);
    }
    // A row with a null coordinate still creates the grid but adds nothing to it.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL || sqlite3_value_type(values[1]) == SQLITE_NULL) return;
    const int column = BlemishMap::CellOf(sqlite3_value_double(values[0]), state->cells);
    const int row = BlemishMap::CellOf(sqlite3_value_double(values[1]), state->cells);
    // Row-major index: with 20 cells, a point in column 3 of row 2 lands at 2 * 20 + 3 = 43. A
    // negative cell from CellOf is not counted.
    if (column >= 0 && row >= 0) ++(*state->counts)[std::size_t(row * state->cells + column)];
}

void Final(sqlite3_context* context) {
    // Size 0 only looks the state up, so a group that never reached Step gets null here.
    auto* state = static_cast<MapState*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->counts) {
        sqlite3_result_null(context);  // no rows
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which must happen because the vector is
    // deleted on the next line.
    sqlite3_result_blob(context, state->counts->data(), int(state->counts->size() * sizeof(qint64)), SQLITE_TRANSIENT);
    delete state->counts;
    state->counts = nullptr;
}

}  // namespace

bool AddBlemishMapFunction(const QSqlDatabase& db) {
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::SQLite) return false;
    const QVariant handle = db.driver()->handle();
    // The Qt SQLite driver hands out the raw connection as a QVariant holding a sqlite3*, and any
    // other handle type is refused.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    if (!connection) return false;
    if (sqlite3_create_function_v2(connection, kBlemishMapFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   nullptr, Step, Final, nullptr) == SQLITE_OK)
        return true;
    // SQLite refuses to replace a function while a statement runs: it is there already
    // when a statement using it compiles.
    sqlite3_stmt* probe = nullptr;
    // Compiling a call without stepping it proves the name is registered with three arguments.
    const bool there = sqlite3_prepare_v2(connection, "SELECT vistrel_blemish_map(0.0, 0.0, 1)", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return there;
}

bool AddBlemishMapBlob(BlemishMap& map, const QByteArray& blob) {
    const int cells = map.Cells();
    // A 20-cell map needs exactly 20 * 20 * 8 = 3200 bytes, and any other size is refused before
    // anything is added.
    if (blob.size() != qsizetype(cells) * cells * qsizetype(sizeof(qint64))) return false;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            qint64 count = 0;
            // memcpy reads each count without assuming the blob's bytes are aligned for qint64.
            std::memcpy(&count, blob.constData() + (row * cells + column) * qsizetype(sizeof(qint64)), sizeof count);
            // Empty cells are skipped, so the map only sees the cells that have blemishes.
            if (count) map.AddToCell(column, row, long(count));
        }
    return true;
}

}  // namespace vistrel
