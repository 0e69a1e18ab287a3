/*
 * Sends each picture's result to the results database named by --db as one row, through a
 * ResultsDelivery that either delivers the row or keeps it in a pending folder. Make reads the
 * target and chooses that folder, Save adds the facts of the run to a result and hands the row on,
 * and Finish tries once more to send what waits. The settings JSON is built once, when the object
 * is constructed, and every row carries the same text.
 */
#include "InspectDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "InspectionReport.h"
#include "InspectOptions.h"

namespace vistrel::inspect {

// Other kinds of database wait under the user's writable data location, or under ~/.local/share
// when Qt reports no such location.
QString InspectorPendingFolder(const DatabaseTarget& target) {
    if (target.kind == DatabaseTarget::Kind::Sqlite)
        return QDir(QFileInfo(target.file).absolutePath()).filePath("results-pending");
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::home().filePath(".local/share");
    return QDir(data).filePath("vistrel-inspect/results-pending");
}

std::unique_ptr<InspectDatabase> InspectDatabase::Make(const InspectOptions& options, QString& error) {
    const std::optional<DatabaseTarget> target = ParseDatabaseTarget(options.database, QDir::currentPath(), error);
    if (!target) return nullptr;
    return std::unique_ptr<InspectDatabase>(new InspectDatabase(options, *target, InspectorPendingFolder(*target)));
}

// `options_` is kept as a reference, so the InspectOptions given to Make must outlive this object.
InspectDatabase::InspectDatabase(const InspectOptions& options, DatabaseTarget target, QString pendingFolder)
    : options_(options),
      settingsJson_(QString::fromStdString(SettingsJson(options.blur, options.threshold, options.settings)
                                               .dump(-1, ' ', false, ReportJson::error_handler_t::replace))),
      database_(std::move(target)),
      delivery_(std::make_unique<ResultsDelivery>(database_, std::move(pendingFolder))) {}

QString InspectDatabase::SqliteFile() const {
    const DatabaseTarget& target = database_.Target();
    return target.kind == DatabaseTarget::Kind::Sqlite ? target.file : QString();
}

QString InspectDatabase::Save(const QString& file, const QString& markedPath, const InspectionResult& result) {
    InspectionFacts facts;
    facts.time = QDateTime::currentDateTime();
    facts.station = options_.station;
    facts.operatorName = options_.operatorName;
    facts.source = QFileInfo(file).absoluteFilePath();
    facts.programVersion = VISTREL_VERSION;
    facts.settingsJson = settingsJson_;
    facts.picturePath = markedPath.isEmpty() ? QString() : QFileInfo(markedPath).absoluteFilePath();
    const DeliveryReport report = delivery_->Deliver(MakeInspectionRow(result, facts));
    // A result that could not be kept matters more than being unreachable, and it is reported for
    // every row.
    if (!report.lost.isEmpty()) return report.lost;
    // Being unreachable is told only once a run, so later rows queue quietly in the pending
    // folder.
    if (!report.reachable && !toldAway_) {
        toldAway_ = true;
        return QStringLiteral("the results database cannot be reached (%1); results wait in \"%2\"")
            .arg(report.error, QDir::toNativeSeparators(delivery_->PendingFolder()));
    }
    return {};
}

QString InspectDatabase::Finish() {
    const DeliveryReport report = delivery_->SendPending(true);
    if (report.pending == 0) return {};
    // When nothing names a reason for the rows left over, the database is called busy.
    return QStringLiteral("%1 results wait in \"%2\" for the results database (%3); they are sent on the next run")
        .arg(report.pending)
        .arg(QDir::toNativeSeparators(delivery_->PendingFolder()), report.error.isEmpty() ? "busy" : report.error);
}

}  // namespace vistrel::inspect
