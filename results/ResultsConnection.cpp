#include "ResultsConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace vistrel {

QSqlDatabase OpenStationResultsDatabase(const QString& resultsFolder, QString& error) {
    const QString path = QDir(resultsFolder).filePath("results.sqlite");
    if (!QFileInfo(path).isFile()) {
        error = QString("\"%1\" does not exist yet: no result has been saved to the database.").arg(path);
        return {};
    }
    if (QSqlDatabase::contains(kResultsViewConnection)) QSqlDatabase::removeDatabase(kResultsViewConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kResultsViewConnection);
    db.setDatabaseName(path);
    // Read-only: the window never writes; a station saving into the same file meanwhile
    // is seen on the next look.
    db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
    if (!db.open()) {
        error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kResultsViewConnection);
        return {};
    }
    return db;
}

}  // namespace vistrel
