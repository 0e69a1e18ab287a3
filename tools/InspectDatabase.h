#pragma once
// The batch inspector's results database (--db): each picture's result saved as one row
// with its blemishes, or kept in a pending folder while the database cannot take it.

#include <QString>
#include <memory>
#include <optional>

#include "InspectionResult.h"
#include "ResultsDelivery.h"

namespace vistrel::inspect {

struct InspectOptions;

class InspectDatabase {
public:
    // Nothing, with `error`, when --db names no usable database. Nothing is opened yet.
    static std::unique_ptr<InspectDatabase> Make(const InspectOptions& options, QString& error);
    // The SQLite file the results go into (an output the run's checks take in), or empty
    // for a PostgreSQL database.
    QString SqliteFile() const;

    // Saves one picture's result (`markedPath`: the marked copy written, or empty). A
    // message to print when the database has just become unreachable, or a result could
    // not be kept; empty otherwise.
    QString Save(const QString& file, const QString& markedPath, const InspectionResult& result);
    // Tries once more what waits. A message when results are left waiting, else empty.
    QString Finish();
    const QString& PendingFolder() const { return delivery_->PendingFolder(); }

private:
    InspectDatabase(const InspectOptions& options, DatabaseTarget target, QString pendingFolder);

    const InspectOptions& options_;
    QString settingsJson_;
    ResultsDatabase database_;
    std::unique_ptr<ResultsDelivery> delivery_;
    bool toldAway_ = false;
};

// Where results wait for `target`: beside a SQLite file; for PostgreSQL in the
// inspector's data folder.
QString InspectorPendingFolder(const DatabaseTarget& target);

}  // namespace vistrel::inspect
