/*
 * Creates or upgrades the results tables inside one transaction: it locks, makes sure the version
 * table exists, reads the stored version, runs each migration step from there up to
 * kResultsSchemaVersion, records the new version and commits. Any failing statement ends in
 * ROLLBACK and a message naming the stage and the driver's error. IsPostgres picks the few
 * statements that differ between PostgreSQL and SQLite.
 */
#include "ResultsSchema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace vistrel {
namespace {

// Migration steps: entry i brings the schema from version i to i + 1. Only ever append.
QStringList StepStatements(int step) {
    // Step 0 builds version 1 from nothing: the inspections table with indexes for time ranges, a
    // station's results over time and serial lookups, and blemish rows that vanish with their
    // inspection through the cascade.
    switch (step) {
    case 0:
        return {
            "CREATE TABLE inspections ("
            " id TEXT PRIMARY KEY,"
            " saved_at TEXT NOT NULL,"
            " saved_utc BIGINT NOT NULL,"
            " station TEXT NOT NULL,"
            " operator TEXT NOT NULL,"
            " serial TEXT NOT NULL,"
            " source TEXT NOT NULL,"
            " verdict TEXT NOT NULL,"
            " counted INTEGER NOT NULL,"
            " largest BIGINT NOT NULL,"
            " noise DOUBLE PRECISION NOT NULL,"
            " width INTEGER NOT NULL,"
            " height INTEGER NOT NULL,"
            " zone_cx DOUBLE PRECISION,"
            " zone_cy DOUBLE PRECISION,"
            " zone_radius DOUBLE PRECISION,"
            " program_version TEXT NOT NULL,"
            " settings TEXT NOT NULL,"
            " picture_path TEXT NOT NULL,"
            " record_path TEXT NOT NULL)",
            "CREATE INDEX inspections_time ON inspections (saved_utc)",
            "CREATE INDEX inspections_station_time ON inspections (station, saved_utc)",
            "CREATE INDEX inspections_serial ON inspections (serial)",
            "CREATE TABLE blemishes ("
            " inspection_id TEXT NOT NULL REFERENCES inspections (id) ON DELETE CASCADE,"
            " n INTEGER NOT NULL,"
            " x DOUBLE PRECISION NOT NULL,"
            " y DOUBLE PRECISION NOT NULL,"
            " fx DOUBLE PRECISION NOT NULL,"
            " fy DOUBLE PRECISION NOT NULL,"
            " area BIGINT NOT NULL,"
            " contrast DOUBLE PRECISION NOT NULL,"
            " depth_percent DOUBLE PRECISION NOT NULL,"
            " region TEXT NOT NULL,"
            " polarity TEXT NOT NULL,"
            " PRIMARY KEY (inspection_id, n))",
        };
    // A step without statements runs nothing, so an unknown step number still lets the version be
    // written.
    default:
        return {};
    }
}

bool IsPostgres(const QSqlDatabase& db) {
    // A connection without a driver counts as not PostgreSQL and gets the SQLite statements.
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

QString Failed(const QSqlQuery& query, const QString& what) {
    return what + ": " + query.lastError().text();
}

}  // namespace

QString EnsureResultsSchema(QSqlDatabase& db) {
    QSqlQuery query(db);
    // SQLite: take the write lock at once, so a second station waits instead of reading
    // version 0 and creating the tables twice. PostgreSQL: a transaction-wide advisory
    // lock does the same across connections.
    const bool postgres = IsPostgres(db);
    if (!query.exec(postgres ? "BEGIN" : "BEGIN IMMEDIATE"))
        return Failed(query, "Unable to start the schema check");
    // Failed(query, ...) is evaluated before this runs, so the message keeps the failing
    // statement's error; the ROLLBACK's own outcome is ignored.
    auto rollback = [&](const QString& why) {
        QSqlQuery(db).exec("ROLLBACK");
        return why;
    };
    // Every station takes the same key, and a transaction-level advisory lock is held until COMMIT
    // or ROLLBACK.
    if (postgres && !query.exec("SELECT pg_advisory_xact_lock(7061737)"))
        return rollback(Failed(query, "Unable to lock the schema"));
    // The server's notice that the schema table is there already is no news.
    if (postgres && !query.exec("SET LOCAL client_min_messages = warning"))
        return rollback(Failed(query, "Unable to start the schema check"));
    if (!query.exec("CREATE TABLE IF NOT EXISTS vistrel_schema (version INTEGER NOT NULL)"))
        return rollback(Failed(query, "Unable to create the schema table"));
    if (!query.exec("SELECT version FROM vistrel_schema"))
        return rollback(Failed(query, "Unable to read the schema version"));
    // No row means a fresh database at version 0; hasRow later chooses UPDATE or INSERT so the
    // table keeps a single row.
    int version = 0;
    bool hasRow = false;
    if (query.next()) {
        version = query.value(0).toInt();
        hasRow = true;
    }
    // A newer database is rolled back unchanged, before any step runs.
    if (version > kResultsSchemaVersion)
        return rollback(QString("The results database has schema version %1; this program knows up to %2")
                            .arg(version)
                            .arg(kResultsSchemaVersion));
    // From version 0 with kResultsSchemaVersion 1 only step 0 runs; at version 1 nothing runs and
    // nothing is written.
    for (int step = version; step < kResultsSchemaVersion; ++step) {
        for (const QString& statement : StepStatements(step)) {
            if (!query.exec(statement))
                return rollback(Failed(query, QString("Unable to bring the schema to version %1").arg(step + 1)));
        }
    }
    if (version != kResultsSchemaVersion) {
        const QString write = hasRow ? QString("UPDATE vistrel_schema SET version = %1").arg(kResultsSchemaVersion)
                                     : QString("INSERT INTO vistrel_schema (version) VALUES (%1)").arg(kResultsSchemaVersion);
        if (!query.exec(write))
            return rollback(Failed(query, "Unable to write the schema version"));
    }
    if (!query.exec("COMMIT"))
        return rollback(Failed(query, "Unable to commit the schema"));
    return {};
}

}  // namespace vistrel
