/*
 * Keeps one ResultsDatabase and one ResultsDelivery for the current results folder and database
 * setting. Connect builds them lazily on the first Deliver or Retry after Use. Deliver either
 * sends a saved row or keeps it in the pending folder, and Retry, driven by a 15-second timer,
 * sends what waits. Both end in Tell, which shows the "away" and "back" messages once each by
 * toggling told_, and starts or stops the timer by the pending count. A refused password leads to
 * at most one prompt per Use; after it, the waiting rows are sent again.
 */
#include "StationDatabase.h"

#include <QDir>

#include "CaptionTables.h"
#include "Dialogs.h"
#include "InspectionReport.h"
#include "StationTexts.h"

namespace vistrel {

// For example "/data/Vistrel" gives "/data/Vistrel/results-pending".
QString PendingResultsFolder(const QString& resultsFolder) { return QDir(resultsFolder).filePath("results-pending"); }

InspectionRow RecordedRow(const QString& id, const InspectionResult& result, const RecordContext& context,
                          const SavedResult& saved) {
    InspectionFacts facts;
    facts.id = id;
    facts.time = context.time;
    facts.station = context.station;
    facts.operatorName = context.operatorName;
    facts.serial = context.serial;
    // A camera source reads as its name with the format in parentheses, such as "Cam (YUYV)"; a
    // file source reads as the picture's path.
    facts.source = context.pictureFile.isEmpty() ? context.cameraName + " (" + context.cameraFormat + ")"
                                                 : context.pictureFile;
    facts.programVersion = VISTREL_VERSION;
    // Dumped on one line (indent -1), with invalid UTF-8 replaced rather than thrown on, so odd
    // text in the settings never stops the row.
    facts.settingsJson = QString::fromStdString(
        SettingsJson(context.gaussianBlurIdx, context.thresholdValue, context.settings)
            .dump(-1, ' ', false, ReportJson::error_handler_t::replace));
    facts.picturePath = saved.picturePath;
    facts.recordPath = saved.recordPath;
    return MakeInspectionRow(result, facts);
}

// Parented to the window, so it is destroyed with it. The timer fires every 15 s, but only while
// Tell or Use has started it.
StationDatabase::StationDatabase(QWidget* window) : QObject(window), window_(window) {
    retry_.setInterval(15000);
    connect(&retry_, &QTimer::timeout, this, &StationDatabase::Retry);
}

StationDatabase::~StationDatabase() = default;

void StationDatabase::Use(const RecordSettings& records) {
    const QString folder = ResultsFolder(records);
    // Same folder, same trimmed setting and already connected: nothing is reset, so the session
    // password and the delivery state survive a settings dialog closed without changes.
    if (delivery_ && folder == resultsFolder_ && records.database.trimmed() == text_) return;
    resultsFolder_ = folder;
    text_ = records.database.trimmed();
    delivery_.reset();
    database_.reset();
    // A new target may ask for its own password, so the one-prompt rule starts over. told_ is
    // kept, so the "back" message can still follow.
    passwordAsked_ = false;
    // Connected at the first save, so that settings alone never wait for a server; results
    // left waiting by an earlier session are sent by the timer.
    if (!QDir(PendingResultsFolder(folder)).entryList({"*.json"}, QDir::Files).isEmpty()) retry_.start();
}

void StationDatabase::Connect() {
    // Already connected, or Use not called yet: nothing to build.
    if (delivery_ || resultsFolder_.isEmpty()) return;
    targetProblem_.clear();
    std::optional<DatabaseTarget> target = ParseDatabaseTarget(text_, resultsFolder_, targetProblem_);
    // targetProblem_ now holds the reason, and Deliver only queues rows while it is set.
    if (!target) target = DatabaseTarget{};  // never opened: results are only kept
    database_ = std::make_unique<ResultsDatabase>(*target, timeouts_);
    delivery_ = std::make_unique<ResultsDelivery>(*database_, PendingResultsFolder(resultsFolder_), retryPauseMs_);
}

bool StationDatabase::AskPassword() {
    // Only after the server refused a password, and only once between Use calls.
    if (passwordAsked_ || !database_->PasswordRefused()) return false;
    passwordAsked_ = true;
    const int language = LanguageIdxOf(window_);
    const std::optional<QString> password =
        AppDialogs().AskPassword(window_, StationTextOf(StationText::DatabasePasswordTitle, language),
                                 StationTextOf(StationText::DatabasePasswordPrompt, language)
                                     .arg(database_->Target().Describe()));
    // A cancelled prompt leaves the failed report as it was.
    if (!password) return false;
    database_->SetPassword(*password);
    return true;
}

void StationDatabase::Deliver(const InspectionRow& row) {
    Connect();
    DeliveryReport report;
    if (!targetProblem_.isEmpty()) {
        // The setting cannot be used (edited by hand): the row waits until it is put right.
        report = delivery_->Keep(row);
        report.error = targetProblem_;
    } else {
        report = delivery_->Deliver(row);
        // With the new password, everything waiting is sent again, and that report replaces the
        // failed one.
        if (!report.reachable && AskPassword()) report = delivery_->SendPending(true);
    }
    Tell(report);
}

void StationDatabase::Retry() {
    Connect();
    // An unusable setting sends nothing; rows wait until Use is given a setting that parses.
    if (!delivery_ || !targetProblem_.isEmpty()) return;
    DeliveryReport report = delivery_->SendPending(true);
    Tell(report);
}

void StationDatabase::Tell(const DeliveryReport& report) {
    const int language = LanguageIdxOf(window_);
    // Lost rows are reported at every call, apart from the once-only away/back messages.
    if (!report.lost.isEmpty())
        AppDialogs().ShowError(StationTextOf(StationText::DatabaseNotKept, language).arg(report.lost));
    const QString where = database_ ? database_->Target().Describe() : text_;
    // The first unreachable report sets told_, and later failures stay silent until the database
    // is back.
    if (!report.reachable && !told_) {
        told_ = true;
        AppDialogs().ShowError(StationTextOf(StationText::DatabaseAway, language)
                                   .arg(where, report.error, QDir::toNativeSeparators(delivery_->PendingFolder())));
    } else if (report.reachable && told_ && report.pending == 0) {
        told_ = false;
        AppDialogs().ShowMessage(StationTextOf(StationText::DatabaseBack, language).arg(where));
    }
    // The timer runs while results wait.
    if (report.pending > 0 && !retry_.isActive()) retry_.start();
    // An empty queue stops the timer; a non-empty one keeps it running.
    if (report.pending == 0) retry_.stop();
}

}  // namespace vistrel
