/*
 * A dialog that runs a sample tuning over an OK and an NG picture folder and shows its outcome.
 * ShowFolder turns each folder into a picture list. StartRun refuses a picture found on both
 * sides, then runs a SampleTuning on a QThread; the worker posts progress to the GUI thread with
 * queued calls and watches cancel_. Finished joins the thread. For a separated outcome it shows a
 * summary, a per-sample table and a chart; otherwise it writes notes on unreadable pictures,
 * pictures never judged right, conflicting pairs and the closest setting. Apply and Save turn the
 * chosen setting into an InspectionProfile, and reject or destruction first stops the worker and
 * waits for it.
 */
#include "TuningDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "Dialogs.h"
#include "InspectInputs.h"
#include "StationTexts.h"
#include "TuningChart.h"
#include "TuningTexts.h"

namespace vistrel {

namespace {

// The margin is shown as the factor exp(margin): 0.405 gives "x1.50". A margin that is not finite
// shows as "-".
QString Factor(double margin) {
    return std::isfinite(margin) ? "x" + QString::number(std::exp(margin), 'f', 2) : QStringLiteral("-");
}

// The pictures directly in `folder`, as the inspector reads a folder.
QStringList PicturesIn(const QString& folder) {
    QStringList files;
    if (folder.isEmpty()) return files;
    // Goes through the inspector's own planning, so the count shown matches what a folder
    // inspection would read.
    for (const inspect::PlannedPicture& p : inspect::PlanInspection({folder}, false, {}).pictures) files << p.file;
    return files;
}

}  // namespace

TuningDialog::TuningDialog(const InspectionSettings& base, const QString& okFolder, const QString& ngFolder,
                           const QString& profilePath, int language, QWidget* parent)
    : QDialog(parent), base_(base), profilePath_(profilePath), language_(language) {
    const auto text = [this](TuningText t) { return TuningTextOf(t, language_); };
    setWindowTitle(text(TuningText::DialogTitle));
    setObjectName(QStringLiteral("TuningDialog"));
    auto* layout = new QVBoxLayout(this);

    auto* samples = new QGroupBox(text(TuningText::SamplesGroup), this);
    auto* grid = new QGridLayout(samples);
    // Side 0 is OK and side 1 is NG; every per-side array in the dialog uses this index.
    for (int side = 0; side < 2; ++side) {
        grid->addWidget(new QLabel(text(side == 0 ? TuningText::OkPictures : TuningText::NgPictures), samples), side, 0);
        folderLabels_[side] = new QLabel(samples);
        folderLabels_[side]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        countLabels_[side] = new QLabel(samples);
        chooseButtons_[side] = new QPushButton(text(TuningText::ChooseFolder), samples);
        chooseButtons_[side]->setObjectName(side == 0 ? QStringLiteral("ChooseOk") : QStringLiteral("ChooseNg"));
        grid->addWidget(folderLabels_[side], side, 1);
        grid->addWidget(countLabels_[side], side, 2);
        grid->addWidget(chooseButtons_[side], side, 3);
        connect(chooseButtons_[side], &QPushButton::clicked, this, [this, side] { ChooseFolder(side); });
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(samples);

    auto* running = new QHBoxLayout;
    runButton_ = new QPushButton(text(TuningText::Run), this);
    runButton_->setObjectName(QStringLiteral("Run"));
    cancelButton_ = new QPushButton(text(TuningText::Cancel), this);
    cancelButton_->setObjectName(QStringLiteral("CancelRun"));
    cancelButton_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setFormat(text(TuningText::Progress));
    // A 0..1 range without text shows an empty bar; StartRun sets the real range.
    progress_->setRange(0, 1);  // no run yet: an empty bar without a count
    progress_->setTextVisible(false);
    running->addWidget(runButton_);
    running->addWidget(progress_, 1);
    running->addWidget(cancelButton_);
    layout->addLayout(running);
    connect(runButton_, &QPushButton::clicked, this, &TuningDialog::StartRun);
    connect(cancelButton_, &QPushButton::clicked, this, &TuningDialog::CancelRun);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    auto* split = new QSplitter(Qt::Vertical, this);
    // Six columns, matching the six cells ShowOutcome fills per row.
    table_ = new QTableWidget(0, 6, split);
    table_->setObjectName(QStringLiteral("Samples"));
    table_->setHorizontalHeaderLabels({text(TuningText::ColumnPicture), text(TuningText::ColumnSample),
                                       text(TuningText::ColumnVerdict), text(TuningText::ColumnCounted),
                                       text(TuningText::ColumnStrength), text(TuningText::ColumnMargin)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    chart_ = new TuningChart(split);
    notes_ = new QPlainTextEdit(split);
    notes_->setObjectName(QStringLiteral("Notes"));
    notes_->setReadOnly(true);
    // The table gets about half the split height, the chart a third and the notes a sixth.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 1);
    layout->addWidget(split, 1);

    auto* buttons = new QDialogButtonBox(this);
    applyButton_ = buttons->addButton(text(TuningText::Apply), QDialogButtonBox::AcceptRole);
    applyButton_->setObjectName(QStringLiteral("Apply"));
    saveButton_ = buttons->addButton(text(TuningText::SaveProfile), QDialogButtonBox::ActionRole);
    saveButton_->setObjectName(QStringLiteral("SaveProfile"));
    closeButton_ = buttons->addButton(text(TuningText::Close), QDialogButtonBox::RejectRole);
    closeButton_->setObjectName(QStringLiteral("Close"));
    applyButton_->setEnabled(false);
    saveButton_->setEnabled(false);
    applyButton_->setAutoDefault(false);
    // Enter starts a run rather than accepting the dialog through Apply.
    runButton_->setDefault(true);
    connect(applyButton_, &QPushButton::clicked, this, [this] {
        // applied_ holds the profile for the caller; the dialog is accepted only when a separated
        // outcome gives one.
        applied_ = ChosenProfile();
        if (applied_) accept();
    });
    connect(saveButton_, &QPushButton::clicked, this, &TuningDialog::SaveProfileAsked);
    // Goes through the reject override, which stops a running tuning first.
    connect(closeButton_, &QPushButton::clicked, this, &TuningDialog::reject);
    layout->addWidget(buttons);

    folders_[0] = okFolder;
    folders_[1] = ngFolder;
    ShowFolder(0);
    ShowFolder(1);
    // The results area stays hidden until a run has something to show.
    chart_->hide();
    table_->hide();
    notes_->hide();
    resize(760, 640);
}

// Waiting here keeps the worker from touching the dialog, its progress bar or tuning_ after they
// are gone.
TuningDialog::~TuningDialog() { StopAndWait(); }

void TuningDialog::ChooseFolder(int side) {
    const std::optional<QString> folder = AppDialogs().ChooseFolder(
        this, TuningTextOf(side == 0 ? TuningText::OkFolderTitle : TuningText::NgFolderTitle, language_),
        folders_[side]);
    // A cancelled chooser keeps the previous folder.
    if (!folder) return;
    folders_[side] = *folder;
    ShowFolder(side);
}

void TuningDialog::ShowFolder(int side) {
    // Re-listed at each choice. Run is enabled only when idle and when both sides have at least
    // one picture.
    pictures_[side] = PicturesIn(folders_[side]);
    folderLabels_[side]->setText(folders_[side].isEmpty() ? TuningTextOf(TuningText::NoFolder, language_)
                                                          : QDir::toNativeSeparators(folders_[side]));
    countLabels_[side]->setText(
        folders_[side].isEmpty() ? QString() : TuningTextOf(TuningText::PictureCount, language_).arg(pictures_[side].size()));
    runButton_->setEnabled(!Running() && !pictures_[0].isEmpty() && !pictures_[1].isEmpty());
}

void TuningDialog::ShowStatus(const QString& text) {
    summary_->setText(text);
    table_->hide();
    chart_->hide();
}

void TuningDialog::StartRun() {
    // Repeats ShowFolder's enabling rule, for a call that comes other than through the button.
    if (Running() || pictures_[0].isEmpty() || pictures_[1].isEmpty()) return;
    // The same picture on both sides can only contradict itself: the inspector refuses it
    // too.
    QSet<QString> okFiles;
    // Canonical paths catch the same file reached through different names or links.
    for (const QString& ok : pictures_[0]) okFiles.insert(QFileInfo(ok).canonicalFilePath());
    // canonicalFilePath gives an empty string for a file that cannot be resolved; without this,
    // two such names would count as the same picture.
    okFiles.remove(QString());  // a name Qt cannot resolve is compared with nothing
    for (const QString& ng : pictures_[1])
        if (okFiles.contains(QFileInfo(ng).canonicalFilePath())) {
            ShowStatus(TuningTextOf(TuningText::SameFolder, language_).arg(QDir::toNativeSeparators(ng)));
            return;
        }
    // Cleared first, so Apply and Save have nothing to take from the previous run while this one
    // runs.
    outcome_.reset();
    completed_ = false;
    cancel_ = false;
    // Replacing tuning_ is possible here because no thread is running, so the previous object is
    // no longer in use.
    tuning_ = std::make_unique<SampleTuning>(base_, DefaultTuningGrid(), pictures_[0], pictures_[1]);
    // The total covers both sides, since progress counts pictures done.
    const int total = int(tuning_->Pictures().size());
    progress_->setRange(0, total);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    ShowStatus(TuningTextOf(TuningText::Running, language_).arg(pictures_[0].size()).arg(pictures_[1].size()));
    notes_->clear();
    notes_->hide();
    applyButton_->setEnabled(false);
    saveButton_->setEnabled(false);
    runButton_->setEnabled(false);
    // The folder buttons stay off during the run, so the folders shown are the ones being tuned.
    for (QPushButton* button : chooseButtons_) button->setEnabled(false);
    cancelButton_->setEnabled(true);

    SampleTuningOptions options;
    // A core is left to the window and its live view, so that they keep up.
    options.jobs = std::max(1, QThread::idealThreadCount() - 1);
    options.stopAtUnreadable = false;  // listed and left out
    // The raw pointer stays valid because tuning_ is replaced only while no thread runs, and the
    // destructor waits.
    SampleTuning* tuning = tuning_.get();
    thread_ = QThread::create([this, tuning, options] {
        const bool done = tuning->Run(
            options,
            [this](int count) {
                // Called on the worker thread; the queued call moves the bar update onto the GUI
                // thread.
                QMetaObject::invokeMethod(this, [this, count] { progress_->setValue(count); }, Qt::QueuedConnection);
            },
            &cancel_);
        // Read on the GUI thread only after the thread has finished.
        completed_ = done;
    });
    // finished is emitted on the worker, but the dialog lives on the GUI thread, so Finished is
    // queued and runs there.
    connect(thread_, &QThread::finished, this, &TuningDialog::Finished);
    thread_->start();
}

void TuningDialog::CancelRun() {
    if (!Running()) return;
    // Only a request: the worker stops at its next check of cancel_, and Finished then shows the
    // run as cancelled.
    cancel_ = true;
    cancelButton_->setEnabled(false);
}

// The thread is deleted directly once waited for. With thread_ null, a queued Finished that
// arrives afterwards returns at once.
void TuningDialog::StopAndWait() {
    if (!thread_) return;
    cancel_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void TuningDialog::Finished() {
    // A Finished queued before StopAndWait cleared the thread has nothing left to do.
    if (!thread_) return;
    // Already finished, so this returns at once, and completed_ is then read after the worker's
    // write. deleteLater, because this slot runs from the thread's own signal.
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    cancelButton_->setEnabled(false);
    for (QPushButton* button : chooseButtons_) button->setEnabled(true);
    runButton_->setEnabled(!pictures_[0].isEmpty() && !pictures_[1].isEmpty());

    QStringList notes;
    // Unreadable pictures are listed whatever the outcome, a cancelled run included.
    const std::vector<int> unreadable = tuning_->Unreadable();
    if (!unreadable.empty()) {
        notes << TuningTextOf(TuningText::Unreadable, language_);
        for (int i : unreadable)
            notes << "  " + PictureName(i) + ": " + QString::fromStdString(tuning_->Pictures()[std::size_t(i)].error);
    }
    // A cancel request counts even when Run completed before seeing it.
    if (!completed_ || cancel_) {
        ShowStatus(TuningTextOf(TuningText::Cancelled, language_));
    } else if (!tuning_->BothSidesRead()) {
        ShowStatus(TuningTextOf(TuningText::TooFewRead, language_));
    } else {
        // Finish is called only after a complete run with both sides read.
        outcome_ = tuning_->Finish();
        ShowOutcome();
        if (!outcome_->separated) {
            // The pictures no setting judges right, and the pairs, as the inspector names them.
            QStringList reasons;
            for (int i : outcome_->neverRight) {
                const TuningPicture& picture = tuning_->Pictures()[std::size_t(i)];
                // Pictures the inspector finds invalid list its reasons; otherwise an OK picture
                // always failed or an NG picture always passed.
                if (!picture.invalidReasons.empty()) {
                    QStringList why;
                    for (const std::string& r : picture.invalidReasons) why << QString::fromStdString(r);
                    reasons << TuningTextOf(TuningText::InvalidAlways, language_).arg(PictureName(i), why.join("; "));
                } else {
                    reasons << TuningTextOf(picture.ok ? TuningText::FailsAlways : TuningText::PassesAlways, language_)
                                   .arg(PictureName(i));
                }
            }
            notes << reasons;
            // At most 20 pairs are listed: with 27 conflicts, 20 are shown and then "7 more".
            constexpr std::size_t kPairsShown = 20;
            if (!outcome_->conflicts.empty()) notes << TuningTextOf(TuningText::ConflictsHeader, language_);
            for (std::size_t k = 0; k < std::min(outcome_->conflicts.size(), kPairsShown); ++k)
                notes << "  " + TuningTextOf(TuningText::ConflictPair, language_)
                                    .arg(PictureName(outcome_->conflicts[k].first),
                                         PictureName(outcome_->conflicts[k].second));
            if (outcome_->conflicts.size() > kPairsShown)
                notes << "  " + TuningTextOf(TuningText::MorePairs, language_)
                                    .arg(qulonglong(outcome_->conflicts.size() - kPairsShown));
            // Pictures with no read error count as read. With 30 read and 2 wrong, the closest
            // setting judges 28 of 30 right.
            std::size_t read = 0;
            for (const TuningPicture& picture : tuning_->Pictures()) read += picture.error.empty() ? 1 : 0;
            notes << TuningTextOf(TuningText::Closest, language_)
                         .arg(qulonglong(read - outcome_->wrong.size()))
                         .arg(qulonglong(read));
            for (int i : outcome_->wrong)
                notes << "  " + TuningTextOf(tuning_->Pictures()[std::size_t(i)].ok ? TuningText::WrongOk
                                                                                      : TuningText::WrongNg,
                                             language_)
                                    .arg(PictureName(i));
        }
    }
    notes_->setPlainText(notes.join('\n'));
    // The notes pane shows only when there is something to say.
    notes_->setVisible(!notes.isEmpty());
    // Emitted after the status, table, chart and notes are all set.
    emit RunFinished();
}

QString TuningDialog::PictureName(int index) const {
    return QDir::toNativeSeparators(tuning_->Pictures()[std::size_t(index)].file);
}

// Decimals and unit follow the chosen rule; Depth values get a percent sign. Called only once
// outcome_ is set.
QString TuningDialog::InUnits(double strength) const {
    switch (outcome_->setting.rule) {
    case CountingRule::Auto: return QString::number(strength, 'f', 2);
    case CountingRule::Contrast: return QString::number(strength, 'f', 1);
    case CountingRule::Depth: return QString::number(strength, 'f', 2) + " %";
    }
    // For a rule value outside the switch: an empty text.
    return {};
}

void TuningDialog::ShowOutcome() {
    const TuningOutcome& outcome = *outcome_;
    const auto text = [this](TuningText t) { return TuningTextOf(t, language_); };
    // Status only: the table and chart stay hidden, and Apply and Save stay off as StartRun left
    // them.
    if (!outcome.separated) {
        ShowStatus(text(TuningText::NotSeparated));
        return;
    }
    const TuningSetting& s = outcome.setting;
    const TuningText blemishes = s.polarity == Polarity::Dark    ? TuningText::BlemishesDark
                                 : s.polarity == Polarity::Light ? TuningText::BlemishesLight
                                                                 : TuningText::BlemishesBoth;
    QString rule, unit;
    switch (s.rule) {
    case CountingRule::Auto:
        rule = text(TuningText::RuleAuto).arg(QString::number(s.line, 'f', 2));
        unit = text(TuningText::UnitClearance);
        break;
    case CountingRule::Contrast:
        rule = text(TuningText::RuleContrast).arg(QString::number(s.line, 'g', 4));
        unit = text(TuningText::UnitGrayLevels);
        break;
    case CountingRule::Depth:
        rule = text(TuningText::RuleDepth).arg(QString::number(s.line, 'g', 4));
        unit = text(TuningText::UnitDepth);
        break;
    }
    summary_->setText(text(TuningText::Chosen)
                          .arg(s.blur)
                          .arg(s.threshold)
                          .arg(text(blemishes))
                          .arg(qlonglong(s.minArea))
                          .arg(rule) +
                      "\n" + text(TuningText::Margin).arg(QString::number(std::exp(outcome.margin), 'f', 2)));

    // Rows are rebuilt from scratch at each outcome.
    table_->setRowCount(0);
    for (std::size_t i = 0; i < outcome.samples.size(); ++i) {
        const TunedSample& sample = outcome.samples[i];
        // Absent samples are skipped, so table rows need not match sample indices; samples and
        // Pictures are indexed alike here.
        if (sample.absent) continue;
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString verdict = sample.result.verdict == Verdict::Pass   ? text(TuningText::VerdictPass)
                                : sample.result.verdict == Verdict::Fail ? text(TuningText::VerdictFail)
                                                                         : text(TuningText::VerdictInvalid);
        // The weakest OK and NG samples, those nearest the chosen line, are set in bold.
        const bool nearest = int(i) == outcome.weakestOk || int(i) == outcome.weakestNg;
        const QString file = tuning_->Pictures()[i].file;
        const QStringList cells = {QFileInfo(file).fileName(),
                                   sample.ok ? QStringLiteral("OK") : QStringLiteral("NG"),
                                   verdict,
                                   QString::number(sample.result.counted),
                                   sample.strength > 0 ? InUnits(sample.strength) : QStringLiteral("-"),
                                   (sample.invalid ? QStringLiteral("-") : Factor(sample.margin)) +
                                       (nearest ? "  (" + text(TuningText::NearestLine) + ")" : QString())};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0) item->setToolTip(QDir::toNativeSeparators(file));
            // Columns 3 to 5 hold numbers and are right-aligned.
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (nearest) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table_->setItem(row, c, item);
        }
    }
    table_->resizeColumnsToContents();
    // Column 0 goes back to taking the spare width after the resize to contents.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->show();
    // The default 49 steps give the chart its middle line exactly on the chosen one.
    chart_->SetData(TuningCurves(outcome), text(TuningText::ChartCounted), text(TuningText::ChartLine).arg(unit));
    chart_->show();
    applyButton_->setEnabled(true);
    saveButton_->setEnabled(true);
}

std::optional<InspectionProfile> TuningDialog::ChosenProfile() const {
    if (!outcome_ || !outcome_->separated) return std::nullopt;
    const TuningSetting& s = outcome_->setting;
    // The chosen setting applied over the dialog's base settings, together with the detector's
    // blur and threshold.
    return InspectionProfile{s.Applied(base_), DetectorParameters{s.blur, s.threshold}};
}

void TuningDialog::SaveProfileAsked() {
    const std::optional<InspectionProfile> profile = ChosenProfile();
    // No separated outcome: nothing to save.
    if (!profile) return;
    const QStringList filters = {StationTextOf(StationText::ProfileFilter, language_),
                                 StationTextOf(StationText::AllFilesFilter, language_)};
    const std::optional<QString> path =
        AppDialogs().SaveFile(this, StationTextOf(StationText::SaveProfileTitle, language_), profilePath_, filters,
                              QStringLiteral("ini"));
    if (!path) return;
    // A file that is not a profile (one of the pictures, say) is refused, not written over.
    if (const QString error = SaveInspectionProfile(*path, *profile); !error.isEmpty()) {
        AppDialogs().ShowError(StationTextOf(StationText::ProfileNotSaved, language_).arg(QDir::toNativeSeparators(*path)) +
                               "\n" + error);
        return;
    }
    // Remembered, so the next save dialog starts at this path.
    profilePath_ = *path;
}

void TuningDialog::reject() {
    // Runs for Close and for Escape alike, so the worker is always stopped before the dialog
    // closes.
    StopAndWait();
    QDialog::reject();
}

}  // namespace vistrel
