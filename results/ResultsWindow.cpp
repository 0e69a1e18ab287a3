/*
 * The results window combines filter controls, a paged inspection table, a yield chart and a
 * blemish map, all reading through one connection. Filter edits restart a 150 ms single-shot
 * timer, so a burst of edits runs Refresh once. Refresh builds a ResultsFilter from the controls
 * and hands it to the table model, VerdictTallies and BlemishMapOf. New results arrive through
 * PostgreSQL notifications where the driver offers them, otherwise through a ChangeMark poll every
 * second. The CSV export, the HTML report and the picture viewer read the current filter again.
 */
#include "ResultsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDynamicPropertyChangeEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlDriver>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "BlemishMapWidget.h"
#include "CaptionTables.h"
#include "Dialogs.h"
#include "HtmlReport.h"
#include "InspectionTableModel.h"
#include "PictureLoader.h"
#include "ResultPictureWindow.h"
#include "ResultsQueries.h"
#include "ResultsSchema.h"
#include "ResultsTexts.h"
#include "WholeFile.h"
#include "YieldChartWidget.h"

namespace vistrel {

namespace {

// Name of the dynamic property whose change on the parent window the event filter treats as a
// language switch.
constexpr const char* kLanguageProperty = "LanguageIdx";

// A picture for a report or the viewer, or null when it cannot be read.
QImage LoadedPicture(const QString& path) {
    // Empty or missing paths skip LoadPicture, and an exception from it also gives a null image,
    // so one unreadable file does not stop a report.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    try {
        return LoadPicture(path);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// Order matters: controls must exist before Retranslate and RefillChoices fill them, the combos
// are filled before the first Refresh reads them, and FollowDatabase takes its first mark after
// that read.
ResultsWindow::ResultsWindow(QSqlDatabase db, QWidget* parent) : QWidget(parent, Qt::Window), db_(db) {
    setObjectName("ResultsWindow");
    language_ = LanguageIdxOf(this);
    refreshSoon_ = new QTimer(this);
    refreshSoon_->setSingleShot(true);
    refreshSoon_->setInterval(150);
    connect(refreshSoon_, &QTimer::timeout, this, &ResultsWindow::Refresh);
    BuildControls();
    Retranslate();
    RefillChoices();
    // The window follows its parent window's language switch (SetLanguageIdx).
    if (parent) parent->window()->installEventFilter(this);
    Refresh();
    FollowDatabase();
    resize(1200, 760);
}

ResultsWindow::~ResultsWindow() {
    // Only a subscription that FollowDatabase made, still held on an open connection, is dropped.
    if (db_.isOpen() && db_.driver() && db_.driver()->subscribedToNotifications().contains(kResultsChannel))
        db_.driver()->unsubscribeFromNotification(kResultsChannel);
}

void ResultsWindow::BuildControls() {
    model_ = new InspectionTableModel(db_, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    // Rows are one text line high plus 6 px, which suits the no-wrap table.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    // The time column is sized to the text of a sample timestamp plus a margin, so times fit
    // without being cut.
    table_->setColumnWidth(InspectionTableModel::Time, fontMetrics().horizontalAdvance("2026-12-14 00:00:00") + 16);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OpenPicture(index.row()); });
    chart_ = new YieldChartWidget(this);
    map_ = new BlemishMapWidget(this);

    fromCheck_ = new QCheckBox(this);
    toCheck_ = new QCheckBox(this);
    // Seconds are dropped so the values match the minute-only display. The range defaults to the
    // last seven days, and both edits stay disabled until their box is ticked.
    const QDateTime now(QDate::currentDate(), QTime(QTime::currentTime().hour(), QTime::currentTime().minute()));
    from_ = new QDateTimeEdit(now.addDays(-7), this);
    to_ = new QDateTimeEdit(now, this);
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("yyyy-MM-dd HH:mm");
        edit->setEnabled(false);
    }
    station_ = new QComboBox(this);
    operator_ = new QComboBox(this);
    verdict_ = new QComboBox(this);
    bucket_ = new QComboBox(this);
    serial_ = new QLineEdit(this);
    serial_->setClearButtonEnabled(true);
    stationLabel_ = new QLabel(this);
    operatorLabel_ = new QLabel(this);
    verdictLabel_ = new QLabel(this);
    serialLabel_ = new QLabel(this);
    shown_ = new QLabel(this);
    exportCsv_ = new QPushButton(this);
    exportReport_ = new QPushButton(this);
    // Names for tests and the benchmarks.
    for (auto [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {fromCheck_, "ResultsFromCheck"}, {toCheck_, "ResultsToCheck"}, {from_, "ResultsFrom"}, {to_, "ResultsTo"},
             {station_, "ResultsStation"}, {operator_, "ResultsOperator"}, {verdict_, "ResultsVerdict"},
             {bucket_, "ResultsBucket"}, {serial_, "ResultsSerial"}, {exportCsv_, "ResultsExportCsv"},
             {exportReport_, "ResultsExportReport"}})
        widget->setObjectName(name);
    // Each item's data is the verdict string CurrentFilter passes on, and the empty first item
    // means any verdict. Retranslate sets the visible texts by position.
    for (const char* verdict : {"", "pass", "fail", "invalid", "error"}) verdict_->addItem(QString(), QString(verdict));
    bucket_->addItem(QString(), int(YieldBucket::Hour));
    bucket_->addItem(QString(), int(YieldBucket::Day));
    // Per-day buckets are the default.
    bucket_->setCurrentIndex(1);

    auto* filters = new QGridLayout;
    filters->addWidget(fromCheck_, 0, 0);
    filters->addWidget(from_, 0, 1);
    filters->addWidget(toCheck_, 0, 2);
    filters->addWidget(to_, 0, 3);
    filters->addWidget(stationLabel_, 0, 4);
    filters->addWidget(station_, 0, 5);
    filters->addWidget(operatorLabel_, 0, 6);
    filters->addWidget(operator_, 0, 7);
    filters->addWidget(verdictLabel_, 1, 0);
    filters->addWidget(verdict_, 1, 1);
    filters->addWidget(serialLabel_, 1, 2);
    filters->addWidget(serial_, 1, 3);
    filters->addWidget(bucket_, 1, 5);
    filters->addWidget(exportCsv_, 1, 6);
    filters->addWidget(exportReport_, 1, 7);
    filters->setColumnStretch(3, 1);

    auto* side = new QSplitter(Qt::Vertical, this);
    side->addWidget(chart_);
    side->addWidget(map_);
    auto* body = new QSplitter(Qt::Horizontal, this);
    body->addWidget(table_);
    body->addWidget(side);
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(body, 1);
    layout->addWidget(shown_);

    // Every filter control restarts the same timer, so Refresh runs only once 150 ms pass without
    // another change.
    auto soon = [this] { refreshSoon_->start(); };
    connect(fromCheck_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    connect(toCheck_, &QCheckBox::toggled, to_, &QWidget::setEnabled);
    for (QCheckBox* check : {fromCheck_, toCheck_}) connect(check, &QCheckBox::toggled, this, soon);
    for (QDateTimeEdit* edit : {from_, to_}) connect(edit, &QDateTimeEdit::dateTimeChanged, this, soon);
    for (QComboBox* combo : {station_, operator_, verdict_, bucket_})
        connect(combo, &QComboBox::currentIndexChanged, this, soon);
    connect(serial_, &QLineEdit::textChanged, this, soon);
    connect(exportCsv_, &QPushButton::clicked, this, [this] {
        // The button's label without its "..." serves as the dialog title.
        const std::optional<QString> path = AppDialogs().SaveFile(
            this, exportCsv_->text().remove("..."), "results.csv", {ResultsTextOf(ResultsText::CsvFiles, language_)}, "csv");
        if (!path) return;
        // ExportCsv returns an empty string on success and the message to show otherwise.
        if (const QString error = ExportCsv(*path); !error.isEmpty()) AppDialogs().ShowError(error);
    });
    connect(exportReport_, &QPushButton::clicked, this, [this] {
        const std::optional<QString> path =
            AppDialogs().SaveFile(this, exportReport_->text().remove("..."), "report.html",
                                  {ResultsTextOf(ResultsText::HtmlFiles, language_)}, "html");
        if (!path) return;
        // Reading a few hundred saved pictures takes a while.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString error = ExportReport(*path);
        QApplication::restoreOverrideCursor();
        if (!error.isEmpty()) AppDialogs().ShowError(error);
    });
}

void ResultsWindow::Retranslate() {
    const int l = language_;
    setWindowTitle(ResultsTextOf(ResultsText::WindowTitle, l));
    fromCheck_->setText(ResultsTextOf(ResultsText::From, l));
    toCheck_->setText(ResultsTextOf(ResultsText::To, l));
    stationLabel_->setText(ResultsTextOf(ResultsText::Station, l));
    operatorLabel_->setText(ResultsTextOf(ResultsText::Operator, l));
    verdictLabel_->setText(ResultsTextOf(ResultsText::Verdict, l));
    serialLabel_->setText(ResultsTextOf(ResultsText::SerialContains, l));
    exportCsv_->setText(ResultsTextOf(ResultsText::ExportCsv, l));
    exportReport_->setText(ResultsTextOf(ResultsText::ExportReport, l));
    const ResultsText verdicts[] = {ResultsText::All, ResultsText::Pass, ResultsText::Fail, ResultsText::Invalid,
                                    ResultsText::Error};
    // verdicts is indexed by combo position, so its five entries must follow the order the items
    // were added in BuildControls.
    for (int i = 0; i < verdict_->count(); ++i) verdict_->setItemText(i, ResultsTextOf(verdicts[i], l));
    bucket_->setItemText(0, ResultsTextOf(ResultsText::PerHour, l));
    bucket_->setItemText(1, ResultsTextOf(ResultsText::PerDay, l));
    for (QComboBox* combo : {station_, operator_})
        if (combo->count() > 0) combo->setItemText(0, ResultsTextOf(ResultsText::All, l));
    model_->SetLanguage(l);
    shown_->setText(ResultsTextOf(ResultsText::InspectionsShown, l).arg(model_->TotalRows()));
    // The chart and map keep their data; only the caption and the tip text change language.
    chart_->SetSeries(chart_->Series(), ResultsTextOf(ResultsText::AllStations, l));
    map_->SetMap(map_->Map(), ResultsTextOf(ResultsText::MapCellTip, l));
}

void ResultsWindow::RefillChoices() {
    // The stations and operators the database knows, the choice kept where it still is.
    const QSignalBlocker stationBlock(station_), operatorBlock(operator_);
    for (auto [combo, column] : {std::pair{station_, "station"}, std::pair{operator_, "operator"}}) {
        // Index 0 is "All" and has no data, so it is remembered as an invalid QVariant.
        const QVariant chosen = combo->currentIndex() > 0 ? combo->currentData() : QVariant();
        combo->clear();
        combo->addItem(ResultsTextOf(ResultsText::All, language_));
        for (const QString& value : DistinctValues(db_, column))
            combo->addItem(value.isEmpty() ? QStringLiteral("-") : value, value);
        const int at = chosen.isValid() ? combo->findData(chosen) : 0;
        // A remembered value no longer in the database gives -1 from findData, which falls back to
        // "All".
        combo->setCurrentIndex(std::max(0, at));
    }
}

ResultsFilter ResultsWindow::CurrentFilter() const {
    ResultsFilter filter;
    if (fromCheck_->isChecked()) filter.fromUtc = from_->dateTime().toMSecsSinceEpoch();
    if (toCheck_->isChecked()) filter.toUtc = to_->dateTime().toMSecsSinceEpoch() + 59'999;  // the whole minute
    // Index 0 ("All") leaves the field unset, so it does not filter.
    if (station_->currentIndex() > 0) filter.station = station_->currentData().toString();
    if (operator_->currentIndex() > 0) filter.operatorName = operator_->currentData().toString();
    filter.verdict = verdict_->currentData().toString();
    filter.serialText = serial_->text().trimmed();
    return filter;
}

void ResultsWindow::Refresh() {
    // Stopping the timer keeps a pending debounced refresh from running again right after a direct
    // call.
    refreshSoon_->stop();
    const ResultsFilter filter = CurrentFilter();
    // Later queries get the error pointer only while no error is recorded, so the first failure's
    // message is the one kept and shown.
    QString error = model_->SetFilter(filter);
    const auto bucket = YieldBucket(bucket_->currentData().toInt());
    chart_->SetSeries(MakeYieldSeries(VerdictTallies(db_, filter, error.isEmpty() ? &error : nullptr), bucket),
                      ResultsTextOf(ResultsText::AllStations, language_));
    map_->SetMap(BlemishMapOf(db_, filter, kMapCells, error.isEmpty() ? &error : nullptr),
                 ResultsTextOf(ResultsText::MapCellTip, language_));
    lastError_ = error;
    shown_->setText(error.isEmpty() ? ResultsTextOf(ResultsText::InspectionsShown, language_).arg(model_->TotalRows())
                                    : ResultsTextOf(ResultsText::CannotOpenDatabase, language_).arg(error));
    // Refreshed is emitted whether or not a query failed.
    emit Refreshed();
}

void ResultsWindow::FollowDatabase() {
    QSqlDriver* driver = db_.driver();
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL && driver->hasFeature(QSqlDriver::EventNotifications) &&
        driver->subscribeToNotification(kResultsChannel)) {
        connect(driver, &QSqlDriver::notification, this, [this](const QString& name) {
            // Other channels are ignored. A notification refills the choices and then debounces
            // the refresh, so several saves in quick succession cause one refresh.
            if (name != kResultsChannel) return;
            RefillChoices();
            refreshSoon_->start();
        });
        return;
    }
    // SQLite (or a server without notifications): a look at the count and the newest
    // time, a few milliseconds, every second.
    changeMark_ = ChangeMark(db_);
    lookTimer_ = new QTimer(this);
    lookTimer_->setInterval(1000);
    connect(lookTimer_, &QTimer::timeout, this, &ResultsWindow::LookForChanges);
    lookTimer_->start();
}

void ResultsWindow::LookForChanges() {
    const QString mark = ChangeMark(db_);
    // An unchanged mark means no result was added or removed, and nothing is read.
    if (mark == changeMark_) return;
    changeMark_ = mark;
    RefillChoices();
    Refresh();
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kLanguageProperty) {
        language_ = LanguageIdxOf(this);
        Retranslate();
    }
    // The event is always passed on, so the parent window still handles its own property change.
    return QWidget::eventFilter(watched, event);
}

QString ResultsWindow::ExportCsv(const QString& path) {
    // This refuses to write over the database file itself. canonicalFilePath is empty for a path
    // that does not exist, so the exists() check keeps a new file from matching an empty or
    // non-file database name.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(db_.databaseName()).canonicalFilePath() &&
        QFileInfo(path).exists())
        return ResultsTextOf(ResultsText::CannotExport, language_).arg(path);
    QString error;
    // The filter is read from the controls now, so a change not yet refreshed is still honoured.
    const QByteArray csv = InspectionsCsv(db_, CurrentFilter(), &error);
    if (!error.isEmpty()) return ResultsTextOf(ResultsText::CannotOpenDatabase, language_).arg(error);
    return WriteFileWhole(path, csv);
}

QString ResultsWindow::ExportReport(const QString& path) {
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(db_.databaseName()).canonicalFilePath() &&
        QFileInfo(path).exists())
        return ResultsTextOf(ResultsText::CannotExport, language_).arg(path);
    const ResultsFilter filter = CurrentFilter();
    QString error;
    ReportContent content;
    content.made = QDateTime::currentDateTime();
    const std::vector<VerdictTally> tallies = VerdictTallies(db_, filter, &error);
    // Totals per verdict are summed over all quarters and stations of the tallies.
    for (const VerdictTally& t : tallies) content.counts.Add(t.verdict, t.count);
    QStringList stations;
    // The station list is the distinct stations among the tallies, sorted.
    for (const VerdictTally& t : tallies)
        if (!stations.contains(t.station)) stations << t.station;
    stations.sort();
    content.stations = stations;
    // With no matching inspection, TimeRange returns nothing and the report's first and last times
    // keep their defaults.
    if (const auto range = TimeRange(db_, filter)) std::tie(content.firstUtc, content.lastUtc) = *range;
    content.yield = MakeYieldSeries(tallies, YieldBucket(bucket_->currentData().toInt()));
    content.map = BlemishMapOf(db_, filter, kMapCells, error.isEmpty() ? &error : nullptr);
    // At most kReportPictures inspections are read, failing ones first, each with its blemishes.
    const std::vector<ReportInspection> shown = ReportInspections(db_, filter, kReportPictures, error.isEmpty() ? &error : nullptr);
    if (!error.isEmpty()) return ResultsTextOf(ResultsText::CannotOpenDatabase, language_).arg(error);
    // Each picture is loaded and thumbnailed in turn; an unreadable one gives MakeReportThumbnail
    // a null image.
    for (const ReportInspection& r : shown) content.pictures.push_back({r, MakeReportThumbnail(LoadedPicture(r.picturePath))});
    // For example, 1200 counted and 300 shown leave 900 out; std::max keeps the number
    // non-negative if ReportInspections read more rows than the tallies counted.
    content.picturesLeftOut = std::max(0L, content.counts.Total() - long(shown.size()));
    return WriteFileWhole(path, HtmlReport(content, language_));
}

QWidget* ResultsWindow::OpenPicture(int row) {
    // Rows outside the model's range open nothing.
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    // The row's id is read again through InspectionWithBlemishes, so the viewer gets that
    // inspection's blemishes together with its row.
    const std::optional<ReportInspection> inspection = InspectionWithBlemishes(db_, model_->Row(row).id);
    if (!inspection) return nullptr;
    auto* window = new ResultPictureWindow(*inspection, LoadedPicture(inspection->picturePath), this);
    window->resize(window->sizeHint());
    window->show();
    // The window is returned so callers can reach it; nullptr means nothing was opened.
    return window;
}

}  // namespace vistrel
