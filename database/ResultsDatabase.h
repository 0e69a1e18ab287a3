#pragma once
// The connection to the results database (SQLite or PostgreSQL, DatabaseTarget.h) and
// the saving of one result into it.
//
// A result is saved in one transaction: its inspections row, its blemish rows and, on
// PostgreSQL, the notice on kResultsChannel; so a row is never there without all its
// blemishes. The row's id comes with it; a row whose id is there already is left as it
// is and reported as AlreadyThere, so a resend after a lost answer does no harm.
//
// SQLite runs in WAL mode with a busy timeout, so that several processes (stations, the
// batch inspector) can save into one file at once: a writer waits for another's
// transaction up to the timeout. Each commit is synced to the disk before Save returns.
//
// A connection belongs to the thread that made the object (Qt SQL's rule).

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "DatabaseTarget.h"
#include "InspectionRow.h"

namespace vistrel {

struct DatabaseTimeouts {
    int busyMs = 5000;       // SQLite: how long a save waits for another writer
    int connectSeconds = 5;  // PostgreSQL: connect_timeout unless the URL gives one
};

class ResultsDatabase {
public:
    explicit ResultsDatabase(DatabaseTarget target, DatabaseTimeouts timeouts = {});
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    const DatabaseTarget& Target() const { return target_; }
    // A password for PostgreSQL, kept in memory only; used from the next connection.
    void SetPassword(const QString& password);
    const QString& Password() const { return password_; }
    // The last failure was the server asking for a password that was not given or wrong.
    bool PasswordRefused() const { return passwordRefused_; }

    // Connects (when not connected) and brings the tables up to date: empty, or why not.
    QString Open();
    bool IsOpen() const;
    // Drops the connection; the next Open or Save connects again.
    void Close();

    // Failed: the database cannot take it now (down, locked, full); Refused: it never
    // will (a constraint or a value it cannot hold), so it must not hold up others.
    enum class SaveOutcome { Saved, AlreadyThere, Failed, Refused };
    // Saves `row` in one transaction; on Failed or Refused, `error` says why and nothing
    // was saved (the connection is dropped, so the next save connects again).
    SaveOutcome Save(const InspectionRow& row, QString& error);

    // The row of `id` with its blemishes as saved, or nothing (with `error` when the
    // database could not be read).
    std::optional<InspectionRow> Read(const QString& id, QString& error);

    // The connection itself, for reading (open it first).
    QSqlDatabase Connection() const;

private:
    QString Connect();
    SaveOutcome SaveInTransaction(const InspectionRow& row, QString& error);
    QString Failed(const QString& what, const QString& why);

    DatabaseTarget target_;
    DatabaseTimeouts timeouts_;
    QString connectionName_;
    QString password_;
    bool passwordRefused_ = false;
    bool schemaChecked_ = false;
};

}  // namespace vistrel
