#pragma once
// Results on their way into the database, delivered in order and exactly once.
//
// A result goes straight into the database when nothing waits before it. When the
// database cannot take it (down, locked beyond its timeout, a full disk), the result is
// kept in the pending folder, one file each, written whole and synced (WholeFile.h), with
// a name that sorts in the order the results were made:
//   <UTC time yyyyMMddTHHmmsszzz>-<sequence>-<id>.json
// Every later delivery first sends what waits there, oldest first, and a new result
// joins the end of the queue while anything waits. A file is removed only after its row
// was committed or found there already (the ids make a resend harmless), so a crash at
// any moment loses nothing and doubles nothing. A result the database refuses for good
// (a constraint it breaks) is set aside as "<name>.refused", so that it holds up no other;
// a file that is not a result at all as "<name>.unreadable". Several processes may share one pending
// folder. After a failure the database is left alone for a pause (results go straight
// to the queue meanwhile), so that a station does not wait for an absent database at
// every save.

#include <QElapsedTimer>
#include <QString>

#include "InspectionRow.h"
#include "ResultsDatabase.h"

namespace vistrel {

struct DeliveryReport {
    bool reachable = true;  // the last attempt reached the database (kept while pausing)
    int delivered = 0;      // rows committed (or found there) by this call
    int pending = 0;        // results still waiting in the folder
    QString error;          // why the database could not take them (empty when it could)
    QString lost;           // a result that could not be saved and was refused or could not be kept
};

class ResultsDelivery {
public:
    // `pendingFolder` is made when needed. `retryPauseMs`: how long after a failure
    // deliveries only queue.
    ResultsDelivery(ResultsDatabase& database, QString pendingFolder, int retryPauseMs = 10000);

    const QString& PendingFolder() const { return pendingFolder_; }
    ResultsDatabase& Database() { return database_; }

    // Sends what waits, then `row`; whatever the database cannot take waits in the folder.
    DeliveryReport Deliver(const InspectionRow& row);
    // Sends what waits; `evenWhilePausing` tries also during the pause after a failure.
    DeliveryReport SendPending(bool evenWhilePausing = false);
    // Keeps `row` in the folder without trying the database (one that cannot be named).
    DeliveryReport Keep(const InspectionRow& row);
    // The results waiting, oldest first (file paths).
    QStringList PendingFiles() const;

private:
    bool Pausing() const;
    // Writes `row` into the folder (a `suffix` keeps it out of the queue).
    QString Queue(const InspectionRow& row, const QString& suffix = QString());
    // Sends the waiting files in order until one fails.
    void SendQueue(DeliveryReport& report);
    void Failed(DeliveryReport& report, const QString& error);

    ResultsDatabase& database_;
    QString pendingFolder_;
    int retryPauseMs_;
    QElapsedTimer sinceFailure_;  // running while pausing
    bool reachable_ = true;
    QString lastStamp_;           // the queue's names: never earlier than the last one
    int sequence_ = 0;
};

}  // namespace vistrel
