/*
 * Moves inspection rows into the database, using the pending folder as an ordered queue. Deliver
 * saves directly only when the folder is empty and no pause runs; otherwise, or after a failed
 * save, Queue writes the row as a file and SendQueue drains the files in name order. Failed starts
 * the timer that Pausing reads, and a fully drained queue stops it.
 */
#include "ResultsDelivery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "WholeFile.h"

namespace vistrel {

ResultsDelivery::ResultsDelivery(ResultsDatabase& database, QString pendingFolder, int retryPauseMs)
    : database_(database), pendingFolder_(std::move(pendingFolder)), retryPauseMs_(retryPauseMs) {}

// An invalid timer, meaning no failure yet or a success since, never pauses.
bool ResultsDelivery::Pausing() const { return sinceFailure_.isValid() && sinceFailure_.elapsed() < retryPauseMs_; }

// QDir::Name sorts by file name, so the time-and-sequence names come oldest first; files renamed
// to end in ".refused" or ".unreadable" no longer match "*.json" and drop out of the queue.
QStringList ResultsDelivery::PendingFiles() const {
    const QDir dir(pendingFolder_);
    QStringList files;
    // The whole-file writer's unfinished files begin with a dot and are not listed.
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    return files;
}

QString ResultsDelivery::Queue(const InspectionRow& row, const QString& suffix) {
    if (!QDir().mkpath(pendingFolder_))
        return QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(pendingFolder_));
    QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmmsszzz");
    if (stamp < lastStamp_) stamp = lastStamp_;  // the clock was set back: keep the order
    // Within one millisecond the sequence tells rows apart: two rows sharing a stamp get 000000
    // and 000001, and a later stamp starts again at 000000.
    if (stamp != lastStamp_) sequence_ = 0;
    lastStamp_ = stamp;
    // A suffix goes after ".json", so a ".refused" copy is written whole but never listed as
    // waiting.
    const QString name =
        QStringLiteral("%1-%2-%3.json%4").arg(stamp).arg(sequence_++, 6, 10, QChar('0')).arg(row.id, suffix);
    return WriteFileWhole(QDir(pendingFolder_).filePath(name), InspectionRowJson(row));
}

void ResultsDelivery::Failed(DeliveryReport& report, const QString& error) {
    report.error = error;
    reachable_ = false;
    sinceFailure_.start();
}

void ResultsDelivery::SendQueue(DeliveryReport& report) {
    for (const QString& file : PendingFiles()) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            if (!QFileInfo::exists(file)) continue;  // sent and removed by another process meanwhile
            Failed(report, QStringLiteral("Cannot read \"%1\": %2").arg(file, in.errorString()));
            return;
        }
        QString why;
        const std::optional<InspectionRow> row = InspectionRowFromJson(in.readAll(), why);
        in.close();
        if (!row) {
            // Not one of ours (edited by hand, or another program's): set aside, kept.
            QFile::rename(file, file + ".unreadable");
            continue;
        }
        QString error;
        const ResultsDatabase::SaveOutcome outcome = database_.Save(*row, error);
        // On a failed save this file and every file after it stay in place for the next drain,
        // which keeps the order.
        if (outcome == ResultsDatabase::SaveOutcome::Failed) {
            Failed(report, error);
            return;
        }
        if (outcome == ResultsDatabase::SaveOutcome::Refused) {
            // Kept aside for a person to look at; the others go on.
            QFile::rename(file, file + ".refused");
            // Only the last refusal's message stays in the report when several are refused in one
            // drain.
            report.lost = error;
            continue;
        }
        // Committed, or there already: only now the file may go.
        QFile::remove(file);
        ++report.delivered;
    }
    // Reached only when every listed file was handled without a failure.
    reachable_ = true;
    sinceFailure_.invalidate();
}

DeliveryReport ResultsDelivery::SendPending(bool evenWhilePausing) {
    DeliveryReport report;
    if (evenWhilePausing || !Pausing()) SendQueue(report);
    report.reachable = reachable_;
    report.pending = int(PendingFiles().size());
    return report;
}

DeliveryReport ResultsDelivery::Keep(const InspectionRow& row) {
    DeliveryReport report;
    if (const QString kept = Queue(row); !kept.isEmpty())
        report.lost = QStringLiteral("The result %1 is not in the results database and could not be kept for it. %2")
                          .arg(row.id, kept);
    report.reachable = false;
    report.pending = int(PendingFiles().size());
    return report;
}

DeliveryReport ResultsDelivery::Deliver(const InspectionRow& row) {
    DeliveryReport report;
    // A row saved directly while older files wait would land before them, so any waiting file
    // sends the new row through the queue.
    const bool waiting = !PendingFiles().isEmpty();
    if (!waiting && !Pausing()) {
        QString error;
        const ResultsDatabase::SaveOutcome outcome = database_.Save(row, error);
        if (outcome == ResultsDatabase::SaveOutcome::Refused) {
            // Kept aside for a person to look at, as a waiting result would be.
            if (Queue(row, ".refused").isEmpty())
                report.lost = error + QStringLiteral(" It is kept in \"%1\".").arg(pendingFolder_);
            else
                report.lost = error;
            // A refusal is still an answer from the database, so it counts as reachable.
            report.reachable = reachable_ = true;
            report.pending = int(PendingFiles().size());
            return report;
        }
        if (outcome != ResultsDatabase::SaveOutcome::Failed) {
            reachable_ = true;
            sinceFailure_.invalidate();
            report.delivered = 1;
            report.reachable = true;
            return report;
        }
        Failed(report, error);
    }
    // Behind the ones waiting, or kept until the database is back.
    if (const QString kept = Queue(row); !kept.isEmpty()) {
        report.lost = QStringLiteral("The result %1 is not in the results database and could not be kept for it. %2")
                          .arg(row.id, kept);
    } else if (!Pausing()) {
        SendQueue(report);
    }
    report.reachable = reachable_;
    report.pending = int(PendingFiles().size());
    return report;
}

}  // namespace vistrel
