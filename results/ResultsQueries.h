#pragma once
// The results database's inspections as the results window and its report read them:
// always filtered and always bounded (a page of rows, or counts grouped in the
// database), so that a database of hundreds of thousands of results opens at once.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "BlemishMap.h"
#include "ReportContent.h"
#include "ResultsFilter.h"
#include "YieldSeries.h"

namespace vistrel {

// Where a page of the newest-first table ends: the next page starts after this row.
struct PageKey {
    qint64 savedUtc = 0;
    QString id;
};

// Each returns what it read, or sets `error` (when given) to the driver's message and
// returns nothing.
long CountInspections(const QSqlDatabase& db, const ResultsFilter& filter, QString* error = nullptr);

// Up to `limit` inspections, newest first (then by id, descending), after `after` when given.
std::vector<ReportInspection> InspectionPage(const QSqlDatabase& db, const ResultsFilter& filter,
                                          const std::optional<PageKey>& after, int limit, QString* error = nullptr);

// The verdicts counted per station and quarter hour (every time zone's hours and days
// begin on a quarter hour, so MakeYieldSeries buckets them exactly).
std::vector<VerdictTally> VerdictTallies(const QSqlDatabase& db, const ResultsFilter& filter, QString* error = nullptr);

// The counted blemishes of the filtered inspections, counted per cell by the database
// (the same cells as BlemishMap::CellOf).
BlemishMap BlemishMapOf(const QSqlDatabase& db, const ResultsFilter& filter, int cells, QString* error = nullptr);

// The stations or operators found in the database, sorted. `column` is "station" or "operator".
QStringList DistinctValues(const QSqlDatabase& db, const QString& column);

// One inspection with its counted blemishes.
std::optional<ReportInspection> InspectionWithBlemishes(const QSqlDatabase& db, const QString& id);

// Up to `limit` inspections with their blemishes for a report: failing ones first, then
// invalid, errors, passing ones; newest first within each.
std::vector<ReportInspection> ReportInspections(const QSqlDatabase& db, const ResultsFilter& filter, int limit,
                                                QString* error = nullptr);

// The filtered inspections' first and last save times; nothing when there is none.
std::optional<std::pair<qint64, qint64>> TimeRange(const QSqlDatabase& db, const ResultsFilter& filter);

// A cheap mark of the database's content that changes when a result is added or removed.
QString ChangeMark(const QSqlDatabase& db);

// The filtered table as CSV (RFC 4180: fields with a comma, quote or line break quoted,
// quotes doubled; CRLF line ends), with a header row; newest first.
QByteArray InspectionsCsv(const QSqlDatabase& db, const ResultsFilter& filter, QString* error = nullptr);

}  // namespace vistrel
