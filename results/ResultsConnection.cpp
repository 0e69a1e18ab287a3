/*
 * Opens the station's results database for reading. ParseDatabaseTarget turns the Database setting
 * into either a SQLite file or a PostgreSQL server. The connection named kResultsViewConnection is
 * then replaced, configured and opened. On any failure `error` is set and an invalid QSqlDatabase
 * is returned, so callers only need to test isValid or isOpen.
 */
#include "ResultsConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <optional>

#include "DatabaseTarget.h"

namespace vistrel {

QSqlDatabase OpenStationResultsDatabase(const QString& resultsFolder, const QString& databaseSetting, QString& error,
                                        const QString& password) {
    const std::optional<DatabaseTarget> target = ParseDatabaseTarget(databaseSetting, resultsFolder, error);
    if (!target) return {};
    const bool sqlite = target->kind == DatabaseTarget::Kind::Sqlite;
    // The SQLite file is checked before the driver sees it, so a station that has never saved gets
    // this message rather than the driver's.
    if (sqlite && !QFileInfo(target->file).isFile()) {
        error = QString("\"%1\" does not exist yet: no result has been saved to the database.").arg(target->file);
        return {};
    }
    // A connection still registered under this name is dropped first, so the driver and options
    // chosen below always apply to a fresh connection.
    if (QSqlDatabase::contains(kResultsViewConnection)) QSqlDatabase::removeDatabase(kResultsViewConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", kResultsViewConnection);
    if (sqlite) {
        db.setDatabaseName(target->file);
        // Read-only: the window never writes; a station saving into the same file meanwhile
        // is seen on the next look.
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
    } else {
        db.setHostName(target->host);
        db.setPort(target->port);
        db.setDatabaseName(target->database);
        db.setUserName(target->user);
        db.setPassword(password);
        QString options = target->options;
        // A 5-second libpq connect timeout is added unless the setting already gives one, so an
        // unreachable server fails the open instead of hanging the window.
        if (!options.contains("connect_timeout=")) options = (options + " connect_timeout=5").trimmed();
        db.setConnectOptions(options);
    }
    if (!db.open()) {
        error = db.lastError().text();
        // The local handle is reset before removeDatabase, because Qt treats the connection as
        // still in use while any QSqlDatabase copy of it exists.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kResultsViewConnection);
        return {};
    }
    return db;
}

}  // namespace vistrel
