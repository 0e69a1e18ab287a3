#pragma once
// The results database the results window of a station reads.

#include <QSqlDatabase>
#include <QString>

namespace vistrel {

inline constexpr const char* kResultsViewConnection = "vistrel-results-view";

// The station's results database for reading, as its Database setting names it (empty:
// results.sqlite in `resultsFolder`), under connection kResultsViewConnection (opened
// again when it already is): a SQLite file read-only, a PostgreSQL database with
// `password` (the one the station was given this session) or, when that is empty, the
// one libpq's own files give. Sets `error` and returns an invalid connection when the
// setting cannot be used, the file is missing or the database cannot be opened.
QSqlDatabase OpenStationResultsDatabase(const QString& resultsFolder, const QString& databaseSetting, QString& error,
                                        const QString& password = {});

}  // namespace vistrel
