// The settings file through the real main window: creation reads it, closing writes it,
// and a failed write keeps the window open.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

#include "AppFixture.h"
#include "CaptionTables.h"
#include "DetectorParameters.h"
#include "LanguageSwitch.h"
#include "PresetParameters.h"
#include "ProfileFile.h"
#include "SettingsFile.h"

namespace vistrel::testing {
namespace {

class MainWindowSettingsTest : public AppTest {
protected:
    // Shows the window and waits until it is exposed, so that bounds and client size are read from
    // a window on screen.
    TVistrel_Form& OpenShown() {
        TVistrel_Form& form = Open();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    QByteArray Contents() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole settings file with the raw text, before the window that should read it is
    // opened.
    void Store(const QByteArray& text) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Reads the preset state of the current window's panel, so it is only valid while window
    // exists.
    const PresetParameters& Presets() { return window->Panel().Presets(); }
};

TEST_F(MainWindowSettingsTest, WithoutAFileTheWindowStartsAsDesignedAndTheFirstCloseWritesAll) {
    TVistrel_Form& form = OpenShown();
    EXPECT_EQ(form.BoundsRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form.centralWidget()->size(), QSize(1039, 609)) << "the design size";
    const QRect bounds = form.BoundsRect();
    EXPECT_EQ(LanguageIdx(), 0);
    EXPECT_EQ(form.GroupBox5->title(), "Parameter Adjustment");
    EXPECT_TRUE(form.RadioButton1->isChecked());
    EXPECT_EQ(Presets().RadioButtonIdx, 0);
    EXPECT_EQ(QList<int>({GaussianBlurIdx(), ThresholdValue(), form.TrackBar1->value(), form.TrackBar2->value()}),
              QList<int>({251, 2, 251, 2}));
    EXPECT_EQ(window->WebCamIndex, -1);
    EXPECT_EQ(window->WebCamFormatIndex, -1);
    // Creation without a file must not create one; only a close writes.
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "creation only reads";

    EXPECT_TRUE(form.close());
    const QByteArray written = Contents();
    // The first close writes every section, including the defaults of presets 2 and 3
    // (GaussianBlur2 20 and Threshold3 3), even though nothing was read.
    for (const char* line : {"[WebCam]", "WebCam_index=-1", "WebCam_format_index=-1", "[Placement]", "Top=0",
                             "Left=0", "RadioButton idx=0", "GaussianBlur idx=251", "Threshold=2",
                             "GaussianBlur2 idx=20", "Threshold3=3", "[Language]", "language=0"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    // The outer size, frame included.
    EXPECT_TRUE(written.contains("Width=" + QByteArray::number(bounds.width())));
    // Width and Height are compared with BoundsRect, so they hold the outer size including the
    // frame, not the client size.
    EXPECT_TRUE(written.contains("Height=" + QByteArray::number(bounds.height())));
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // The next start stands at the same outer rectangle: it does not grow by its frame.
    window.reset();
    TVistrel_Form& next = OpenShown();
    EXPECT_EQ(next.BoundsRect(), bounds);
    EXPECT_EQ(next.centralWidget()->size(), QSize(1039, 609));
}

TEST_F(MainWindowSettingsTest, WhatACloseWritesTheNextWindowReads) {
    {
        TVistrel_Form& form = OpenShown();
        // Sets the outer rectangle that the close will store.
        form.SetBoundsRect(QRect(100, 50, 1100, 750));
        form.RadioButton2->click();
        form.TrackBar1->setValue(35);  // preset 2 becomes (35, 1)
        form.RadioButton3->click();
        form.TrackBar2->setValue(-3);  // preset 3 becomes (100, -3)
        // Ending on RadioButton2 makes preset 2 the selection that is written. Preset 3's edit is
        // still kept in its own section.
        form.RadioButton2->click();
        form.English2->trigger();
        ASSERT_EQ(form.BoundsRect(), QRect(100, 50, 1100, 750));
        ASSERT_TRUE(form.close());
        EXPECT_FALSE(form.isVisible());
        window.reset();
    }
    // Not shown this time: the stored values are applied at creation.
    TVistrel_Form& form = Open();
    EXPECT_EQ(form.BoundsRect(), QRect(100, 50, 1100, 750));
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_EQ(Presets().RadioButtonIdx, 1);
    EXPECT_EQ(QList<int>({GaussianBlurIdx(), ThresholdValue(), form.TrackBar1->value(), form.TrackBar2->value()}),
              QList<int>({35, 1, 35, 1}));
    EXPECT_EQ(form.Label5->text(), "35");
    EXPECT_EQ(form.Label6->text(), "1");
    // Stored presets show as "(blur,threshold)" with no spaces. RadioButton4 keeps its fixed "(251
    // , 2)" text.
    EXPECT_EQ(form.RadioButton1->text(), "(251,2)");
    EXPECT_EQ(form.RadioButton2->text(), "(35,1)");
    EXPECT_EQ(form.RadioButton3->text(), "(100,-3)");
    EXPECT_EQ(form.RadioButton4->text(), "(251 , 2)");
    EXPECT_EQ(LanguageIdx(), 1);
    EXPECT_EQ(form.GroupBox1->title(), QString::fromUtf8("控制選單"));
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("開始"));
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
    // The lists' -1 positions were written at close, so -1 is read back.
    EXPECT_EQ(window->WebCamIndex, -1);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(MainWindowSettingsTest, StoredValuesAreFittedByTheWindowAndWrittenBackAsInForce) {
    // Camera positions are only read; the lists' own positions (none) are written back.
    // A placement beyond the desktop is fitted, presets beyond the sliders are limited
    // as soon as they are read, a selection out of range means the default pair, 7 means
    // Chinese(China).
    Store("[WebCam]\nWebCam_index=300\nWebCam_format_index=200\n"
          "[Placement]\nLeft=1800\nTop=100\nWidth=1060\nHeight=700\n"
          "[Parameter]\nRadioButton idx=9\n"
          "[Parameter1]\nGaussianBlur1 idx=500\nThreshold1=-20\n"
          "[Language]\nlanguage=7\n");
    TVistrel_Form& form = OpenShown();
    // The stored numbers are taken as a signed 8-bit value: 300 - 256 = 44 and 200 - 256 = -56.
    EXPECT_EQ(window->WebCamIndex, 44);
    EXPECT_EQ(window->WebCamFormatIndex, -56);
    // Left 1800 plus width 1060 ends at 2860, past the 1920-wide desktop, so left becomes 1920 -
    // 1060 = 860. Top and size are kept.
    EXPECT_EQ(form.BoundsRect(), QRect(860, 100, 1060, 700));
    // RadioButton idx=9 is out of range, so RadioButton4 and its default pair (251, 2) are chosen.
    EXPECT_TRUE(form.RadioButton4->isChecked());
    EXPECT_EQ(QList<int>({GaussianBlurIdx(), ThresholdValue()}), QList<int>({251, 2}));
    // Preset 1 was stored as (500, -20) and is limited to the sliders' bounds as soon as it is
    // read, which these cases show as 300 and -10.
    EXPECT_EQ(form.RadioButton1->text(), "(300,-10)") << "a stored preset shows as the sliders would take it";
    form.RadioButton1->click();
    EXPECT_EQ(QList<int>({GaussianBlurIdx(), ThresholdValue()}), QList<int>({300, -10}));
    EXPECT_EQ(form.RadioButton1->text(), "(300,-10)");
    EXPECT_EQ(LanguageIdx(), 2);

    ASSERT_TRUE(form.close());
    const QByteArray written = Contents();
    // Camera positions are written as -1 because the lists have no selection. RadioButton idx=0
    // follows the click on RadioButton1, and preset 1 is written with its limited values.
    for (const char* line : {"WebCam_index=-1", "WebCam_format_index=-1", "Left=860", "RadioButton idx=0",
                             "GaussianBlur1 idx=300", "Threshold1=-10", "language=2"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
}

TEST_F(MainWindowSettingsTest, FailedWriteKeepsTheWindowOpenAndTheNextCloseWritesEverything) {
    // The comment line must survive the rewrite; this is checked after the final successful close.
    Store("; kept as it is\n[Language]\nlanguage=1\n");
    TVistrel_Form& form = OpenShown();
    ASSERT_EQ(LanguageIdx(), 1);
    form.ChineseChina1->trigger();
    form.RadioButton3->click();
    const QByteArray before = Contents();
    // Removing write permission makes the write fail, while the file stays readable for Contents.
    ASSERT_TRUE(QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // On the first failure the close is refused and one error is reported, with no confirmation
    // asked.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.errors, QStringList({"Unable to write to " + QFileInfo(SettingsPath()).absoluteFilePath()}));
    EXPECT_EQ(Contents(), before) << "a refused write leaves the file as it was";

    // Every close tries again; from the second failure on, the operator is asked
    // whether to close without saving (no answer, or No: the window stays).
    const QString question = "Unable to write to " + QFileInfo(SettingsPath()).absoluteFilePath() +
                             "\n\n" + QString::fromUtf8("要关闭而不保存设置吗？");
    // With no queued answer the question is left unanswered and the window stays; the No that
    // follows does the same. That gives two confirmations and still only one error.
    EXPECT_FALSE(form.close());
    dialogs.confirmAnswers.push_back(QMessageBox::No);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.confirmations, QStringList({question, question}));
    EXPECT_EQ(Contents(), before);

    // With write permission restored, the next close writes all values in force and the window
    // closes.
    ASSERT_TRUE(QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    const QByteArray written = Contents();
    EXPECT_TRUE(written.startsWith("; kept as it is\n")) << written.toStdString();
    // RadioButton idx=2 comes from RadioButton3, and language=2 from ChineseChina1.
    for (const char* line : {"WebCam_index=-1", "Top=0", "RadioButton idx=2", "language=2"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.confirmations.size(), 2);
}

TEST_F(MainWindowSettingsTest, SettingsThatCanNeverBeWrittenLetTheWindowCloseWhenTheOperatorSaysSo) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a read-only file", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
         }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a named pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to /dev/null", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/null", p)); }},
        {"a file over the size limit", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One byte over kMaxFileBytes, so the file just exceeds the limit.
             ASSERT_TRUE(f.resize(ProfileFile::kMaxFileBytes + 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsPath());
        c.make(SettingsPath());
        // Cleared so that each case's counts start at zero.
        dialogs.errors.clear();
        dialogs.confirmations.clear();
        TVistrel_Form& form = OpenShown();
        EXPECT_FALSE(form.close());
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.confirmations.isEmpty()) << "the first failure is only reported";
        // No keeps the window open; the Yes that follows lets it close without saving.
        dialogs.confirmAnswers = {QMessageBox::No, QMessageBox::Yes};
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.close());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(dialogs.confirmations.size(), 2);
        EXPECT_EQ(dialogs.errors.size(), 1);
        window.reset();
        // Write permission is restored and a folder is removed so that the next case's
        // QFile::remove can clear the path.
        QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (QFileInfo(SettingsPath()).isDir()) QDir(SettingsPath()).removeRecursively();
    }
}

TEST_F(MainWindowSettingsTest, UnusablePlacementsAreMadeUsableAndWrittenBackAsApplied) {
    // The desktop is 1920 x 1080; the window's design size is its outer size as created.
    // The Part's placement steps run first (left 1800 with width 1060 -> 860).
    const QSize design = [&] {
        TVistrel_Form& form = Open();
        const QSize size = form.BoundsRect().size();
        window.reset();
        return size;
    }();
    // Top -3000 and -50 both rise to 0. A width and height of 0 or INT_MIN fall back to the design
    // size. Left and Top at INT_MAX with 1060 x 700 land at 1920 - 1060 = 860 and 1080 - 700 =
    // 380. INT_MIN origin with INT_MAX size becomes the whole 1920 x 1080 desktop. A 300 x 200
    // size falls back to the design size and is pushed inside the desktop from 1900, 1000.
    const struct {
        const char* placement;
        QRect expected;
    } cases[] = {
        {"Left=1800\nTop=100\nWidth=1060\nHeight=700", {860, 100, 1060, 700}},
        {"Left=10\nTop=-3000\nWidth=1060\nHeight=700", {10, 0, 1060, 700}},
        {"Left=10\nTop=-50\nWidth=1060\nHeight=700", {10, 0, 1060, 700}},
        {"Left=3\nTop=4\nWidth=-2147483648\nHeight=-2147483648", {3, 4, design.width(), design.height()}},
        {"Left=2147483647\nTop=2147483647\nWidth=1060\nHeight=700", {860, 380, 1060, 700}},
        {"Left=-2147483648\nTop=-2147483648\nWidth=2147483647\nHeight=2147483647", {0, 0, 1920, 1080}},
        {"Left=5\nTop=6\nWidth=0\nHeight=0", {5, 6, design.width(), design.height()}},
        {"Left=1900\nTop=1000\nWidth=300\nHeight=200", {1920 - design.width(), 1080 - design.height(), design.width(), design.height()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        Store("[Placement]\n" + QByteArray(c.placement) + "\n");
        TVistrel_Form& form = OpenShown();
        EXPECT_EQ(form.BoundsRect(), c.expected);
        ASSERT_TRUE(form.close());
        window.reset();
        const QByteArray written = Contents();
        // The trailing newline added below makes each match exact, so "Width=10" could not match a
        // line holding "Width=1060".
        for (const QByteArray& line : {"Left=" + QByteArray::number(c.expected.left()),
                                       "Top=" + QByteArray::number(c.expected.top()),
                                       "Width=" + QByteArray::number(c.expected.width()),
                                       "Height=" + QByteArray::number(c.expected.height())})
            EXPECT_TRUE(written.contains(line + "\n")) << line.toStdString() << "\n" << written.toStdString();
    }
}

TEST_F(MainWindowSettingsTest, ParametersAreWhatTheSlidersShowAndAreWrittenBackSo) {
    // Case 1: preset 1 keeps (251, 2) although the stored values differ. Case 2: preset 2's (500,
    // -20) is limited to (300, -10), and its section and [Parameter] are both written so. Case 3:
    // idx 9 is written as 3, and preset 3's (-1, 11) becomes (0, 10).
    const struct {
        QByteArray stored;
        int blur, threshold;
        QList<QByteArray> written;
    } cases[] = {
        // The sliders already stand at preset 1's (251, 2): no handler runs, yet the
        // stored -10 must not stay in force.
        {"[Parameter]\nRadioButton idx=0\nThreshold=-10\n", 251, 2, {"Threshold=2", "GaussianBlur idx=251"}},
        {"[Parameter]\nRadioButton idx=0\nGaussianBlur idx=-5\nThreshold=99\n", 251, 2, {"Threshold=2"}},
        {"[Parameter]\nRadioButton idx=1\nGaussianBlur idx=7\n[Parameter2]\nGaussianBlur2 idx=500\nThreshold2=-20\n",
         300, -10, {"GaussianBlur idx=300", "Threshold=-10", "GaussianBlur2 idx=300", "Threshold2=-10"}},
        {"[Parameter]\nRadioButton idx=9\nThreshold=7\n[Parameter3]\nGaussianBlur3 idx=-1\nThreshold3=11\n", 251, 2,
         {"RadioButton idx=3", "Threshold=2", "GaussianBlur3 idx=0", "Threshold3=10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Store(c.stored);
        TVistrel_Form& form = Open();
        EXPECT_EQ(QList<int>({GaussianBlurIdx(), ThresholdValue()}), QList<int>({c.blur, c.threshold}));
        // The sliders, the value labels and the detector parameters must all agree.
        EXPECT_EQ(QList<int>({form.TrackBar1->value(), form.TrackBar2->value()}), QList<int>({c.blur, c.threshold}));
        EXPECT_EQ(form.Label5->text(), QString::number(c.blur));
        EXPECT_EQ(form.Label6->text(), QString::number(c.threshold));
        ASSERT_TRUE(form.close());
        window.reset();
        const QByteArray written = Contents();
        for (const QByteArray& line : c.written)
            EXPECT_TRUE(written.contains(line + "\n")) << line.toStdString() << "\n" << written.toStdString();
    }
}

TEST_F(MainWindowSettingsTest, RefusedSecondWindowNeitherReadsNorWrites) {
    TVistrel_Form& first = OpenShown();
    first.English2->trigger();
    Store("[Language]\nlanguage=2\n");
    // A second window built while the first exists reports Refused().
    TVistrel_Form second(Options());
    ASSERT_TRUE(second.Refused());
    // The refused window did not read the file: reading it would have made the language 2.
    EXPECT_EQ(LanguageIdx(), 1);
    second.close();
    // Its close left the file exactly as stored, so it did not write either.
    EXPECT_EQ(Contents(), "[Language]\nlanguage=2\n");
}

}  // namespace
}  // namespace vistrel::testing
