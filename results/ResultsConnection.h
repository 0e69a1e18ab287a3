#pragma once
// The results database the results window of a station reads.

#include <QSqlDatabase>
#include <QString>

namespace vistrel {

inline constexpr const char* kResultsViewConnection = "vistrel-results-view";

// The station's results database for reading: results.sqlite in `resultsFolder`, opened
// read-only under connection kResultsViewConnection (opened again when it already is).
// Sets `error` and returns an invalid connection when the file is missing or cannot be
// opened. The one place the window's database is chosen: a station configured for
// PostgreSQL opens it here.
QSqlDatabase OpenStationResultsDatabase(const QString& resultsFolder, QString& error);

}  // namespace vistrel
