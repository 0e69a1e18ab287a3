// Inspection / Tune from samples... through the real window: folders of OK and NG
// pictures tuned off the GUI thread, the chosen setting applied like a loaded profile,
// contradictory sets named, and a cancelled run that changes nothing.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <random>

#include "AppFixture.h"
#include "InspectionProfile.h"
#include "InspectionStation.h"
#include "TuningChart.h"
#include "TuningDialog.h"

namespace vistrel::testing {
namespace {

// A small lens field: level 180 with a little noise, and, when `spotted`, a dark spot
// 5 pixels across and 30 levels deep where `seed` puts it.
QImage Lens(unsigned seed, bool spotted) {
    // A fixed 160 x 120 field keeps every picture small and the same size.
    constexpr int kWidth = 160, kHeight = 120;
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32);
    // A seeded generator makes each seed give the same picture on every run; the noise has a
    // standard deviation of 2 levels.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 2.0);
    // The spot moves with the seed modulo 4 along the middle row: seed 11 gives x = 40.5 + 20 * 3
    // = 100.5, seed 12 gives 40.5.
    const double spotX = 40.5 + 20 * (seed % 4), spotY = 60.5;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double level = 180 + noise(rng);
            // Pixel centres within 2.5 of the spot centre are darkened, so a spot centred on a
            // pixel centre spans 5 pixels across; with seed 11 the pixel at (100, 60) has its
            // centre exactly at the spot centre and drops by 30 levels.
            if (spotted && std::hypot(x + 0.5 - spotX, y + 0.5 - spotY) <= 2.5) level -= 30;
            // Rounded, then clamped to 0..255 so that no noise value can leave the gray range.
            const int gray = int(std::clamp(std::lround(level), 0L, 255L));
            picture.setPixel(x, y, qRgb(gray, gray, gray));
        }
    return picture;
}

class MainWindowTuningTest : public AppTest {
protected:
    // A folder below the test's files with `count` lenses, spotted or clean.
    QString Folder(const QString& name, int count, bool spotted, unsigned firstSeed) {
        // Folders go below the fixture's `files` directory, which belongs to the test.
        EXPECT_TRUE(QDir(files.path()).mkpath(name));
        // Files are named lens-00, lens-01 and so on, zero-padded to two digits, from seeds
        // firstSeed + i; Folder("ng", 4, true, 11) uses seeds 11..14, whose spots lie at x =
        // 100.5, 40.5, 60.5 and 80.5.
        for (int i = 0; i < count; ++i)
            WritePicture(name + QString("/lens-%1.png").arg(i, 2, 10, QChar('0')), Lens(firstSeed + unsigned(i), spotted));
        return files.filePath(name);
    }

    // Opens Inspection / Tune from samples..., chooses the two folders in it, and hands
    // the dialog to `drive`; whatever `drive` leaves open is closed.
    void Tune(TVistrel_Form& form, const QString& ok, const QString& ng, const std::function<void(TuningDialog&)>& drive) {
        // The two folder choosers are answered in click order: ChooseOk first, then ChooseNg.
        dialogs.folderAnswers = {ok, ng};
        bool driven = false;
        // Queued before the trigger so it runs inside the dialog's modal loop; the lambda captures
        // locals by reference and depends on running while trigger() is still under way; if no
        // modal dialog is active it returns and `driven` stays false.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TuningDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog->findChild<QPushButton*>("ChooseOk")->click();
            dialog->findChild<QPushButton*>("ChooseNg")->click();
            drive(*dialog);
            driven = true;
            // Closes a dialog that `drive` left open so that trigger() can return.
            if (dialog->isVisible()) dialog->findChild<QPushButton*>("Close")->click();
        });
        form.TuneFromSamples1->trigger();
        EXPECT_TRUE(driven) << "the tuning dialog did not open";
    }

    // Runs the sweep and waits until it is over (no time limit of its own: ctest's).
    static void RunToEnd(TuningDialog& dialog) {
        // The sweep runs off the GUI thread; the loop keeps processing events so its progress and
        // result can reach the dialog.
        dialog.findChild<QPushButton*>("Run")->click();
        while (dialog.Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // A missing cell gives an empty string, so a check on it fails instead of dereferencing null.
    static QString Cell(const QTableWidget& table, int row, int column) {
        const QTableWidgetItem* item = table.item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(MainWindowTuningTest, ASeparableSetTunesAndApplyMovesTheSettingsAndTheSliders) {
    TVistrel_Form& form = Open();
    // Four clean lenses from seeds 1..4 and four spotted ones from seeds 11..14.
    const QString ok = Folder("ok", 4, false, 1), ng = Folder("ng", 4, true, 11);
    // The text file is counted in the OK folder's listing but cannot be read, so it shows in the
    // count and the notes but gets no table row.
    WriteText("ok/broken.png", "not a picture");  // listed, left out
    // RadioButton2 is selected and both sliders are moved away from the defaults, so Apply has
    // visible settings to change.
    form.RadioButton2->click();
    form.TrackBar1->setValue(140);
    form.TrackBar2->setValue(-2);
    const InspectionSettings before = form.Station().Settings().inspection;
    const QString profile = files.filePath("tuned.ini");
    std::optional<TuningSetting> chosen;
    Tune(form, ok, ng, [&](TuningDialog& dialog) {
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "5 pictures"; }))
            << "the OK folder's count, the broken file among them";
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "4 pictures"; }));
        RunToEnd(dialog);
        ASSERT_TRUE(dialog.Outcome().has_value());
        ASSERT_TRUE(dialog.Outcome()->separated);
        chosen = dialog.Outcome()->setting;
        const auto* progress = dialog.findChild<QProgressBar*>();
        // 9 is the five OK entries plus the four NG ones, so the broken file also counts as a
        // step.
        EXPECT_EQ(progress->value(), 9);
        EXPECT_EQ(progress->maximum(), 9);

        const QString summary = dialog.findChild<QLabel*>("Summary")->text();
        EXPECT_TRUE(summary.contains(QString("blur %1, threshold %2").arg(chosen->blur).arg(chosen->threshold)))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(QString("from %1 pixels").arg(chosen->minArea))) << summary.toStdString();
        EXPECT_TRUE(summary.contains("Margin x")) << summary.toStdString();
        const QString notes = dialog.findChild<QPlainTextEdit*>("Notes")->toPlainText();
        EXPECT_TRUE(notes.contains("broken.png")) << notes.toStdString();

        // Every picture read, its verdict under the chosen setting; one per side nearest.
        const auto* table = dialog.findChild<QTableWidget*>("Samples");
        ASSERT_EQ(table->rowCount(), 8);
        int nearest = 0;
        for (int row = 0; row < 8; ++row) {
            // Column 1 is the side, 2 the verdict, 3 the count (nonzero only for NG), and 5 the
            // margin text, which starts with "x"; exactly one picture per side is marked nearest
            // the line.
            const bool isOk = Cell(*table, row, 1) == "OK";
            EXPECT_EQ(Cell(*table, row, 2), isOk ? "pass" : "fail") << row;
            EXPECT_EQ(Cell(*table, row, 3).toInt() > 0, !isOk) << row;
            EXPECT_TRUE(Cell(*table, row, 5).startsWith("x")) << row;
            nearest += Cell(*table, row, 5).contains("nearest the line") ? 1 : 0;
        }
        EXPECT_EQ(nearest, 2);

        // The chart: a curve per picture read; at the chosen line the OK ones count
        // nothing and the NG ones something.
        const TuningChartData& chart = dialog.findChild<TuningChart*>()->Data();
        ASSERT_EQ(chart.curves.size(), 8u);
        // The chosen line is looked up slightly below its value so floating rounding cannot skip
        // past the matching entry to the next one.
        const auto at = std::lower_bound(chart.lines.begin(), chart.lines.end(), chart.chosen * (1 - 1e-9));
        ASSERT_NE(at, chart.lines.end());
        const std::size_t i = std::size_t(at - chart.lines.begin());
        // At the chosen line every OK curve counts zero and every NG curve counts more than zero.
        for (const TuningCurve& curve : chart.curves) EXPECT_EQ(curve.counted[i] > 0, !curve.ok);

        // The save dialog is answered with `profile`; saving writes the file but must leave the
        // station's settings unchanged.
        dialogs.saveFileAnswers = {profile};
        dialog.findChild<QPushButton*>("SaveProfile")->click();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(form.Station().Settings().inspection.criteria.minArea, before.criteria.minArea)
            << "saving the profile applies nothing";
        ASSERT_TRUE(dialog.findChild<QPushButton*>("Apply")->isEnabled());
        dialog.findChild<QPushButton*>("Apply")->click();
    });
    ASSERT_TRUE(chosen.has_value());

    // After Apply the chosen setting is in force in Form2 and the Station, the blur and threshold
    // globals, the blur slider, and the caption of the selected RadioButton2, written as
    // "(blur,threshold)" with no space.
    const InspectionSettings& inForce = form.Form2().InspectionSettingsInForce();
    EXPECT_EQ(inForce.criteria.minArea, chosen->minArea);
    EXPECT_EQ(inForce.counting.polarity, chosen->polarity);
    EXPECT_EQ(inForce.counting.minContrast, chosen->Counting().minContrast);
    EXPECT_EQ(inForce.counting.minDepthPercent, chosen->Counting().minDepthPercent);
    EXPECT_EQ(form.Station().Settings().inspection.criteria.minArea, chosen->minArea);
    EXPECT_EQ(GaussianBlurIdx(), chosen->blur);
    EXPECT_EQ(ThresholdValue(), chosen->threshold);
    EXPECT_EQ(form.TrackBar1->value(), chosen->blur);
    EXPECT_EQ(form.RadioButton2->text(), QString("(%1,%2)").arg(chosen->blur).arg(chosen->threshold));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The profile written from the dialog holds the same setting.
    InspectionProfile saved;
    // An empty string from LoadInspectionProfile means the file loaded.
    ASSERT_EQ(LoadInspectionProfile(profile, saved), QString());
    EXPECT_EQ(saved.inspection.criteria.minArea, chosen->minArea);
    EXPECT_EQ(saved.inspection.counting.polarity, chosen->polarity);
    EXPECT_EQ(saved.detector.GaussianBlurIdx, chosen->blur);
    EXPECT_EQ(saved.detector.ThresholdValue, chosen->threshold);

    // Kept in the settings file like any setting.
    form.close();
    window.reset();
    TVistrel_Form& again = Open();
    EXPECT_EQ(again.Station().Settings().inspection.criteria.minArea, chosen->minArea);
    EXPECT_EQ(again.Station().Settings().inspection.counting.polarity, chosen->polarity);
}

// With the default pair (RadioButton4) selected, Apply sets the area and counting settings but
// leaves the blur and threshold at their defaults.
TEST_F(MainWindowTuningTest, WithTheDefaultPairSelectedApplySaysTheSlidersStay) {
    TVistrel_Form& form = Open();
    const QString ok = Folder("ok", 3, false, 1), ng = Folder("ng", 3, true, 11);
    form.RadioButton4->click();
    std::optional<TuningSetting> chosen;
    // The blurs tried are the default one first: only a different pair has a message.
    Tune(form, ok, ng, [&](TuningDialog& dialog) {
        RunToEnd(dialog);
        ASSERT_TRUE(dialog.Outcome() && dialog.Outcome()->separated);
        chosen = dialog.Outcome()->setting;
        dialog.findChild<QPushButton*>("Apply")->click();
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().criteria.minArea, chosen->minArea);
    EXPECT_EQ(GaussianBlurIdx(), kDefaultBlur);
    EXPECT_EQ(ThresholdValue(), kDefaultThreshold);
    const bool defaultPair = chosen->blur == kDefaultBlur && chosen->threshold == kDefaultThreshold;
    // A message appears only when the tuned pair differs from the default, telling that the
    // sliders stay.
    EXPECT_EQ(dialogs.messages.size(), defaultPair ? 0 : 1) << dialogs.messages.join('\n').toStdString();
}

TEST_F(MainWindowTuningTest, AContradictorySetNamesThePicturesAndOffersNoApply) {
    TVistrel_Form& form = Open();
    const QString ok = Folder("ok", 3, false, 1), ng = Folder("ng", 3, true, 11);
    const QString twin = QDir(ok).filePath("twin.png");
    // A copy of NG lens-01 (seed 12, spotted) goes into the OK folder, so the same picture is on
    // both sides and no setting can separate the seven pictures.
    ASSERT_TRUE(QFile::copy(QDir(ng).filePath("lens-01.png"), twin));
    const InspectionSettings before = form.Station().Settings().inspection;
    const int blur = GaussianBlurIdx();
    Tune(form, ok, ng, [&](TuningDialog& dialog) {
        RunToEnd(dialog);
        ASSERT_TRUE(dialog.Outcome().has_value());
        EXPECT_FALSE(dialog.Outcome()->separated);
        EXPECT_TRUE(dialog.findChild<QLabel*>("Summary")->text().contains("No setting passes every OK picture"));
        const QString notes = dialog.findChild<QPlainTextEdit*>("Notes")->toPlainText();
        // Paths in the notes use native separators, so the expected text is built the same way.
        const QString pair = QString("%1 (OK) and %2 (NG)")
                                 .arg(QDir::toNativeSeparators(twin), QDir::toNativeSeparators(QDir(ng).filePath("lens-01.png")));
        EXPECT_TRUE(notes.contains(pair)) << notes.toStdString();
        // Four OK and three NG pictures are read; the best setting misjudges only the twin, six of
        // seven.
        EXPECT_TRUE(notes.contains("judges 6 of 7 pictures right")) << notes.toStdString();
        EXPECT_TRUE(notes.contains("twin.png (OK) fails under it.") || notes.contains("lens-01.png (NG) passes under it."))
            << notes.toStdString();
        EXPECT_FALSE(dialog.findChild<QPushButton*>("Apply")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("SaveProfile")->isEnabled());
        EXPECT_FALSE(dialog.ChosenProfile().has_value());
    });
    // The failed sweep leaves the settings, the counting in force and the blur as they were.
    EXPECT_EQ(form.Station().Settings().inspection.criteria.minArea, before.criteria.minArea);
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().counting.minContrast, before.counting.minContrast);
    EXPECT_EQ(GaussianBlurIdx(), blur);
}

// The same folder on both sides is refused before anything runs; the choosers start at
// the folders chosen last.
TEST_F(MainWindowTuningTest, ThePictureOnBothSidesIsRefusedBeforeAnyRun) {
    TVistrel_Form& form = Open();
    const QString both = Folder("both", 2, false, 1);
    Tune(form, both, both, [&](TuningDialog& dialog) {
        // The refusal happens in the click itself, so no run is under way right after it.
        dialog.findChild<QPushButton*>("Run")->click();
        EXPECT_FALSE(dialog.Running());
        const QString summary = dialog.findChild<QLabel*>("Summary")->text();
        EXPECT_TRUE(summary.contains("is both an OK and an NG picture")) << summary.toStdString();
        EXPECT_FALSE(dialog.Outcome().has_value());
    });
    // The second Tune records where each chooser started: both at the folder chosen last.
    dialogs.folderStarts.clear();
    Tune(form, both, both, [](TuningDialog&) {});
    EXPECT_EQ(dialogs.folderStarts, QStringList({both, both}));
}

TEST_F(MainWindowTuningTest, CancelStopsTheRunAndChangesNothing) {
    TVistrel_Form& form = Open();
    // Sixty pictures keep the sweep running long enough for the cancel to arrive before it ends.
    const QString ok = Folder("ok", 30, false, 1), ng = Folder("ng", 30, true, 101);
    form.RadioButton2->click();
    form.TrackBar1->setValue(140);
    const InspectionSettings before = form.Station().Settings().inspection;
    Tune(form, ok, ng, [&](TuningDialog& dialog) {
        dialog.findChild<QPushButton*>("Run")->click();
        EXPECT_TRUE(dialog.Running());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("Run")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QPushButton*>("CancelRun")->isEnabled());
        // The run is only over once Running() turns false, so the loop keeps the event loop going
        // until then.
        dialog.findChild<QPushButton*>("CancelRun")->click();
        while (dialog.Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto* progress = dialog.findChild<QProgressBar*>();
        EXPECT_LT(progress->value(), progress->maximum()) << "stopped within the pictures under way";
        EXPECT_FALSE(dialog.Outcome().has_value());
        EXPECT_TRUE(dialog.findChild<QLabel*>("Summary")->text().contains("cancelled"));
        EXPECT_FALSE(dialog.findChild<QPushButton*>("Apply")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QPushButton*>("Run")->isEnabled()) << "it can run again";
    });
    // Nothing is applied: the settings are unchanged and the blur stays at the 140 set before the
    // run.
    EXPECT_EQ(form.Station().Settings().inspection.criteria.minArea, before.criteria.minArea);
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().counting.polarity, before.counting.polarity);
    EXPECT_EQ(GaussianBlurIdx(), 140);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Closing the dialog while it runs stops the run and changes nothing.
TEST_F(MainWindowTuningTest, ClosingWhileRunningStopsAndChangesNothing) {
    TVistrel_Form& form = Open();
    const QString ok = Folder("ok", 20, false, 1), ng = Folder("ng", 20, true, 101);
    const InspectionSettings before = form.Station().Settings().inspection;
    Tune(form, ok, ng, [&](TuningDialog& dialog) {
        dialog.findChild<QPushButton*>("Run")->click();
        // Closing stops the run at once: Running() is false right after the click and nothing was
        // applied.
        dialog.findChild<QPushButton*>("Close")->click();
        EXPECT_FALSE(dialog.Running());
        EXPECT_FALSE(dialog.Applied().has_value());
    });
    EXPECT_EQ(form.Station().Settings().inspection.criteria.minArea, before.criteria.minArea);
    // The blur is still the default that Open() started with.
    EXPECT_EQ(GaussianBlurIdx(), kDefaultBlur);
}

}  // namespace
}  // namespace vistrel::testing
