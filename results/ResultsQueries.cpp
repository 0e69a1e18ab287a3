/*
 * Builds and runs the SQL behind the results window and its report. WhereOf turns a ResultsFilter
 * into a WHERE clause with positional values, and Run prepares the statement and binds those
 * values in order. Each query function adds its own columns, ordering, paging or grouping on top.
 * Full rows are read by RowOf in the fixed column order of kRowColumns, and blemishes come from
 * one further query per inspection. Chart and map counts are grouped by the database, so only
 * tallies are transferred.
 */
#include "ResultsQueries.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "InspectionReport.h"
#include "SqliteBlemishMap.h"

namespace vistrel {

namespace {


// The filter as a WHERE clause over inspections aliased `i`, with its values to bind in order.
struct Where {
    QString clause;  // " WHERE ..." or empty
    QVariantList values;
};

// Each set field adds one condition and its value in the same order, keeping placeholders and
// values aligned. For example, a from time plus verdict "fail" gives " WHERE i.saved_utc >= ? AND
// i.verdict = ?" with two values.
Where WhereOf(const ResultsFilter& f) {
    QStringList parts;
    Where where;
    if (f.fromUtc) {
        parts << "i.saved_utc >= ?";
        where.values << QVariant::fromValue<qint64>(*f.fromUtc);
    }
    if (f.toUtc) {
        parts << "i.saved_utc <= ?";
        where.values << QVariant::fromValue<qint64>(*f.toUtc);
    }
    if (f.station) {
        parts << "i.station = ?";
        where.values << *f.station;
    }
    if (f.operatorName) {
        parts << "i.operator = ?";
        where.values << *f.operatorName;
    }
    if (!f.verdict.isEmpty()) {
        parts << "i.verdict = ?";
        where.values << f.verdict;
    }
    if (!f.serialText.isEmpty()) {
        // The text literally: LIKE's own characters escaped.
        QString pattern = f.serialText.toLower();
        // Backslash is escaped first; otherwise the backslashes added for % and _ would be doubled
        // again. For example, "5%_a" becomes "5\%\_a", bound as "%5\%\_a%".
        pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
        // The column is lowered in SQL as the text was lowered above, so the match ignores case on
        // both databases.
        parts << "lower(i.serial) LIKE ? ESCAPE '\\'";
        where.values << "%" + pattern + "%";
    }
    if (!parts.isEmpty()) where.clause = " WHERE " + parts.join(" AND ");
    return where;
}

// Runs `sql` with `values` bound in order.
bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
    // Forward-only lets the driver hand rows over without keeping them for scrolling back; every
    // caller here reads with next() alone.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& v : values) query.addBindValue(v);
        ok = query.exec();
    }
    // `error` may be null: the callers that treat a failure as an empty result pass nullptr.
    if (!ok && error) *error = query.lastError().text();
    return ok;
}

// RowOf reads these columns by position, so this list and RowOf must change together.
constexpr const char* kRowColumns =
    "i.id, i.saved_utc, i.station, i.operator, i.serial, i.source, i.verdict, i.counted, i.largest, i.width, i.height,"
    " i.zone_cx, i.zone_cy, i.zone_radius, i.picture_path";

ReportInspection RowOf(const QSqlQuery& q) {
    ReportInspection r;
    r.id = q.value(0).toString();
    r.savedUtc = q.value(1).toLongLong();
    r.station = q.value(2).toString();
    r.operatorName = q.value(3).toString();
    r.serial = q.value(4).toString();
    r.source = q.value(5).toString();
    r.verdict = q.value(6).toString();
    r.counted = q.value(7).toInt();
    r.largest = long(q.value(8).toLongLong());
    r.width = q.value(9).toInt();
    r.height = q.value(10).toInt();
    // A zone exists only when its radius column is not NULL; the centre columns are read alongside
    // it.
    if (!q.value(13).isNull()) r.zone = ZoneCircle{q.value(11).toDouble(), q.value(12).toDouble(), q.value(13).toDouble()};
    r.picturePath = q.value(14).toString();
    return r;
}

std::vector<ReportBlemish> BlemishesOf(const QSqlDatabase& db, const QString& id) {
    std::vector<ReportBlemish> blemishes;
    QSqlQuery q(db);
    // A failed query gives an inspection no blemishes and reports no error.
    if (!Run(q, "SELECT x, y, fx, fy, area FROM blemishes WHERE inspection_id = ? ORDER BY n", {id}, nullptr))
        return blemishes;
    while (q.next())
        blemishes.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                             long(q.value(4).toLongLong())});
    return blemishes;
}

}  // namespace

long CountInspections(const QSqlDatabase& db, const ResultsFilter& filter, QString* error) {
    const Where where = WhereOf(filter);
    QSqlQuery q(db);
    // Zero comes back both for no matches and for a failure; only the error text tells them apart.
    if (!Run(q, "SELECT COUNT(*) FROM inspections i" + where.clause, where.values, error) || !q.next()) return 0;
    return long(q.value(0).toLongLong());
}

std::vector<ReportInspection> InspectionPage(const QSqlDatabase& db, const ResultsFilter& filter,
                                          const std::optional<PageKey>& after, int limit, QString* error) {
    Where where = WhereOf(filter);
    // Keyset paging: the next page holds rows strictly older than the key, or equally old with a
    // smaller id. This matches the ORDER BY below, so tied save times neither repeat nor skip a
    // row. For example, after key (1000, "b"), row (1000, "a") follows but (1000, "c") does not.
    if (after) {
        where.clause += where.clause.isEmpty() ? " WHERE " : " AND ";
        where.clause += "(i.saved_utc < ? OR (i.saved_utc = ? AND i.id < ?))";
        where.values << QVariant::fromValue<qint64>(after->savedUtc) << QVariant::fromValue<qint64>(after->savedUtc)
                     << after->id;
    }
    std::vector<ReportInspection> rows;
    QSqlQuery q(db);
    // `limit` is written into the SQL text as an integer rather than bound.
    if (!Run(q,
             QString("SELECT %1 FROM inspections i%2 ORDER BY i.saved_utc DESC, i.id DESC LIMIT %3")
                 .arg(kRowColumns, where.clause)
                 .arg(limit),
             where.values, error))
        return rows;
    while (q.next()) rows.push_back(RowOf(q));
    return rows;
}

std::vector<VerdictTally> VerdictTallies(const QSqlDatabase& db, const ResultsFilter& filter, QString* error) {
    const Where where = WhereOf(filter);
    std::vector<VerdictTally> tallies;
    QSqlQuery q(db);
    // Integer division on both databases (saved_utc is an integer column).
    if (!Run(q,
             "SELECT i.saved_utc / 900000 AS quarter, i.station, i.verdict, COUNT(*) FROM inspections i" + where.clause +
                 " GROUP BY quarter, i.station, i.verdict",
             where.values, error))
        return tallies;
    // The quarter index times 900000 ms (15 minutes) gives back the quarter's start. For example,
    // saved_utc 1,000,000 becomes quarter 1 and then 900,000.
    while (q.next())
        tallies.push_back({q.value(0).toLongLong() * 900000, q.value(1).toString(), q.value(2).toString(),
                           long(q.value(3).toLongLong())});
    return tallies;
}

BlemishMap BlemishMapOf(const QSqlDatabase& db, const ResultsFilter& filter, int cells, QString* error) {
    BlemishMap map(cells);
    // The SQL below uses the cell count the map itself reports, so the database's cells and the
    // map's always agree.
    cells = map.Cells();
    Where where = WhereOf(filter);
    // Without a filter the blemishes alone; with one, joined to their inspections.
    const QString from = where.clause.isEmpty() ? QString("blemishes b")
                                                : "blemishes b JOIN inspections i ON i.id = b.inspection_id" + where.clause;
    QSqlQuery q(db);
    // When AddBlemishMapFunction succeeds on this connection, one call of that SQL function counts
    // all cells and returns a blob for AddBlemishMapBlob. Otherwise the grouping query further
    // down runs.
    if (AddBlemishMapFunction(db)) {
        // The filtered inspections drive the join: SQLite's planner would otherwise scan
        // all the blemishes for a filter its statistics cannot judge (a serial's part),
        // looking up each one's inspection. CROSS JOIN keeps the order as written.
        const QString sqliteFrom = where.clause.isEmpty()
                                       ? QString("blemishes b")
                                       : "inspections i CROSS JOIN blemishes b ON b.inspection_id = i.id" + where.clause;
        if (!Run(q, QString("SELECT %1(b.fx, b.fy, %2) FROM %3").arg(kBlemishMapFunction).arg(cells).arg(sqliteFrom),
                 where.values, error))
            return map;
        // A NULL value (nothing matched) leaves the map empty; a blob AddBlemishMapBlob rejects
        // sets the message when `error` is given.
        if (q.next() && !q.value(0).isNull() && !AddBlemishMapBlob(map, q.value(0).toByteArray()) && error)
            *error = "The blemish map's counts are damaged";
        return map;
    }
    // floor((f + 1) * cells / 2) as BlemishMap::CellOf has it, grouped by the server
    // (PostgreSQL groups by hashing).
    const QString cell = QString("CAST(floor((b.%1 + 1.0) * %2 / 2.0) AS INTEGER)");
    // Blemishes outside [-1, 1] on either axis are left out of the counts.
    const QString inside = "b.fx >= -1.0 AND b.fx <= 1.0 AND b.fy >= -1.0 AND b.fy <= 1.0";
    // The range condition starts its own WHERE when there is no filter, or is joined with AND
    // after the filter's clause.
    if (!Run(q,
             QString("SELECT %1 AS cx, %2 AS cy, COUNT(*) FROM %3 %4 %5 GROUP BY cx, cy")
                 .arg(cell.arg("fx").arg(cells), cell.arg("fy").arg(cells), from,
                      where.clause.isEmpty() ? "WHERE" : "AND", inside),
             where.values, error))
        return map;
    // Clamping to cells - 1 puts blemishes exactly on the right or bottom edge (f = 1) into the
    // last cell.
    while (q.next())
        map.AddToCell(std::min(q.value(0).toInt(), cells - 1), std::min(q.value(1).toInt(), cells - 1),
                      long(q.value(2).toLongLong()));
    return map;
}

QStringList DistinctValues(const QSqlDatabase& db, const QString& column) {
    QStringList values;
    // Only these two names are accepted, because `column` is formatted into the SQL rather than
    // bound.
    if (column != "station" && column != "operator") return values;
    QSqlQuery q(db);
    if (!Run(q, QString("SELECT DISTINCT %1 FROM inspections ORDER BY %1").arg(column), {}, nullptr)) return values;
    while (q.next()) values << q.value(0).toString();
    return values;
}

std::optional<ReportInspection> InspectionWithBlemishes(const QSqlDatabase& db, const QString& id) {
    QSqlQuery q(db);
    // Nothing is returned both for an unknown id and for a failed query.
    if (!Run(q, QString("SELECT %1 FROM inspections i WHERE i.id = ?").arg(kRowColumns), {id}, nullptr) || !q.next())
        return std::nullopt;
    ReportInspection r = RowOf(q);
    // finish releases the first result set before BlemishesOf runs its own query on the same
    // connection.
    q.finish();
    r.blemishes = BlemishesOf(db, id);
    return r;
}

std::vector<ReportInspection> ReportInspections(const QSqlDatabase& db, const ResultsFilter& filter, int limit,
                                                QString* error) {
    const Where where = WhereOf(filter);
    std::vector<ReportInspection> rows;
    QSqlQuery q(db);
    // The CASE ranks fail 0, invalid 1, pass 3 and every other verdict 2, which places errors
    // between invalid and passing results.
    if (!Run(q,
             QString("SELECT %1 FROM inspections i%2 ORDER BY CASE i.verdict WHEN 'fail' THEN 0 WHEN 'invalid' THEN 1"
                     " WHEN 'pass' THEN 3 ELSE 2 END, i.saved_utc DESC, i.id DESC LIMIT %3")
                 .arg(kRowColumns, where.clause)
                 .arg(limit),
             where.values, error))
        return rows;
    while (q.next()) rows.push_back(RowOf(q));
    // All rows are read first, then each row's blemishes take one more query, so a report of
    // `limit` rows runs up to limit + 1 queries.
    q.finish();
    for (ReportInspection& r : rows) r.blemishes = BlemishesOf(db, r.id);
    return rows;
}

std::optional<std::pair<qint64, qint64>> TimeRange(const QSqlDatabase& db, const ResultsFilter& filter) {
    const Where where = WhereOf(filter);
    QSqlQuery q(db);
    // MIN is NULL when no inspection matches, which is returned as nothing.
    if (!Run(q, "SELECT MIN(i.saved_utc), MAX(i.saved_utc) FROM inspections i" + where.clause, where.values, nullptr) ||
        !q.next() || q.value(0).isNull())
        return std::nullopt;
    return std::make_pair(q.value(0).toLongLong(), q.value(1).toLongLong());
}

QString ChangeMark(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // The mark reads as "count/newest time". A failed read gives an empty string, which differs
    // from any real mark, so a failure after a working look counts as a change.
    if (!Run(q, "SELECT COUNT(*), MAX(saved_utc) FROM inspections", {}, nullptr) || !q.next()) return {};
    return q.value(0).toString() + "/" + q.value(1).toString();
}

QByteArray InspectionsCsv(const QSqlDatabase& db, const ResultsFilter& filter, QString* error) {
    const Where where = WhereOf(filter);
    QSqlQuery q(db);
    // The export reads saved_at, noise and record_path, which kRowColumns lacks; the select order
    // matches the header row written below.
    if (!Run(q,
             "SELECT i.id, i.saved_at, i.station, i.operator, i.serial, i.source, i.verdict, i.counted, i.largest,"
             " i.noise, i.width, i.height, i.picture_path, i.record_path FROM inspections i" +
                 where.clause + " ORDER BY i.saved_utc DESC, i.id DESC",
             where.values, error))
        return {};
    QString csv = "id,saved_at,station,operator,serial,source,verdict,counted,largest,noise,width,height,"
                  "picture_path,record_path\r\n";
    QByteArray bytes = csv.toUtf8();
    // The report's own CSV rule: quoting, and no cell a spreadsheet would run as a formula.
    std::vector<std::string> fields(14);
    while (q.next()) {
        for (int c = 0; c < 14; ++c) fields[std::size_t(c)] = q.value(c).toString().toStdString();
        bytes += QByteArray::fromStdString(CsvLine(fields));
    }
    return bytes;
}

}  // namespace vistrel
