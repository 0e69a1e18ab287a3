#pragma once
// The station's link to the results database: every saved result goes into it after its
// files (ResultsDelivery: straight in, or kept in "results-pending" beside the results
// until the database takes it, in order and once). Results kept are sent before the next
// save and by a retry timer. The operator is told once when the database cannot be
// reached and once when it can again, not at every save. A PostgreSQL server that asks
// for a password the password files do not give gets it asked for once; it is kept in
// memory for the session only.

#include <QObject>
#include <QTimer>
#include <memory>

#include "InspectionRow.h"
#include "ResultRecorder.h"
#include "ResultsDelivery.h"
#include "StationSettings.h"

class QWidget;

namespace vistrel {

// The folder results wait in while the database is away: beside the results.
QString PendingResultsFolder(const QString& resultsFolder);

// The database row of a result saved as `saved` with `context` (the same facts as its
// record), under `id`.
InspectionRow RecordedRow(const QString& id, const InspectionResult& result, const RecordContext& context,
                          const SavedResult& saved);

class StationDatabase : public QObject {
    Q_OBJECT
public:
    explicit StationDatabase(QWidget* window);
    ~StationDatabase() override;

    // The database of `records`; a change of database or folder connects anew.
    void Use(const RecordSettings& records);
    // After a result's files are written: its row into the database, or the queue.
    void Deliver(const InspectionRow& row);
    // Sends what waits (the retry timer's work).
    void Retry();

    // For tests: the pause after a failure and the timeouts.
    void SetRetryPauseMs(int ms) { retryPauseMs_ = ms; }
    void SetTimeouts(DatabaseTimeouts timeouts) { timeouts_ = timeouts; }
    bool Reachable() const { return !told_; }
    // The password given at the prompt this session (empty: none), for the results window.
    QString SessionPassword() const { return database_ ? database_->Password() : QString(); }
    int Pending() const { return delivery_ ? int(delivery_->PendingFiles().size()) : 0; }

private:
    void Connect();
    // Tells the operator what changed since the last report, once each.
    void Tell(const DeliveryReport& report);
    // Asks for the password once when the server wants one; true when one was given.
    bool AskPassword();

    QWidget* window_;
    QString resultsFolder_;
    QString text_;
    DatabaseTimeouts timeouts_{2000, 5};  // a window waits less for a busy database
    int retryPauseMs_ = 10000;
    std::unique_ptr<ResultsDatabase> database_;
    std::unique_ptr<ResultsDelivery> delivery_;
    QString targetProblem_;  // a database setting that cannot be used
    QTimer retry_;
    bool told_ = false;       // the operator knows the database is away
    bool passwordAsked_ = false;
};

}  // namespace vistrel
