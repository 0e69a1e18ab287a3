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
#include <QTest>

#include "AppFixture.h"
#include "CaptionTables.h"
#include "DetectorParameters.h"
#include "LanguageSwitch.h"
#include "PresetParameters.h"
#include "SettingsFile.h"

namespace vistrel::testing {
namespace {

class MainWindowSettingsTest : public AppTest {
protected:
    TVistrel_Form& OpenShown() {
        TVistrel_Form& form = Open();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }
    QByteArray Contents() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Store(const QByteArray& text) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Values a fresh creation would not give, so a read that did not happen shows.
    static void Scramble() {
        GaussianBlurIdx = ThresholdValue = -99;
        PresetBlur1 = PresetBlur2 = PresetBlur3 = -99;
        PresetThreshold1 = PresetThreshold2 = PresetThreshold3 = -99;
        RadioButtonIdx = -99;
        LanguageIdx = -99;
        WebCamIndex = WebCamFormatIndex = 99;
    }
};

TEST_F(MainWindowSettingsTest, WithoutAFileTheWindowStartsAsDesignedAndTheFirstCloseWritesAll) {
    Scramble();
    TVistrel_Form& form = OpenShown();
    EXPECT_EQ(form.BoundsRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form.centralWidget()->size(), QSize(1039, 609)) << "the design size";
    const QRect bounds = form.BoundsRect();
    EXPECT_EQ(LanguageIdx, 0);
    EXPECT_EQ(form.GroupBox5->title(), "Parameter Adjustment");
    EXPECT_TRUE(form.RadioButton1->isChecked());
    EXPECT_EQ(RadioButtonIdx, 0);
    EXPECT_EQ(QList<int>({GaussianBlurIdx, ThresholdValue, form.TrackBar1->value(), form.TrackBar2->value()}),
              QList<int>({251, 2, 251, 2}));
    EXPECT_EQ(WebCamIndex, -1);
    EXPECT_EQ(WebCamFormatIndex, -1);
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "creation only reads";

    EXPECT_TRUE(form.close());
    const QByteArray written = Contents();
    for (const char* line : {"[WebCam]", "WebCam_index=-1", "WebCam_format_index=-1", "[Placement]", "Top=0",
                             "Left=0", "RadioButton idx=0", "GaussianBlur idx=251", "Threshold=2",
                             "GaussianBlur2 idx=20", "Threshold3=3", "[Language]", "language=0"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    // The outer size, frame included.
    EXPECT_TRUE(written.contains("Width=" + QByteArray::number(bounds.width())));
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
        form.SetBoundsRect(QRect(100, 50, 900, 700));
        form.RadioButton2->click();
        form.TrackBar1->setValue(35);  // preset 2 becomes (35, 1)
        form.RadioButton3->click();
        form.TrackBar2->setValue(-3);  // preset 3 becomes (100, -3)
        form.RadioButton2->click();
        form.English2->trigger();
        ASSERT_EQ(form.BoundsRect(), QRect(100, 50, 900, 700));
        ASSERT_TRUE(form.close());
        EXPECT_FALSE(form.isVisible());
        window.reset();
    }
    Scramble();
    TVistrel_Form& form = Open();
    EXPECT_EQ(form.BoundsRect(), QRect(100, 50, 900, 700));
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_EQ(RadioButtonIdx, 1);
    EXPECT_EQ(QList<int>({GaussianBlurIdx, ThresholdValue, form.TrackBar1->value(), form.TrackBar2->value()}),
              QList<int>({35, 1, 35, 1}));
    EXPECT_EQ(form.Label5->text(), "35");
    EXPECT_EQ(form.Label6->text(), "1");
    EXPECT_EQ(form.RadioButton1->text(), "(251,2)");
    EXPECT_EQ(form.RadioButton2->text(), "(35,1)");
    EXPECT_EQ(form.RadioButton3->text(), "(100,-3)");
    EXPECT_EQ(form.RadioButton4->text(), "(251 , 2)");
    EXPECT_EQ(LanguageIdx, 1);
    EXPECT_EQ(form.GroupBox1->title(), QString::fromUtf8("控制選單"));
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("開始"));
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
    EXPECT_EQ(WebCamIndex, -1);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(MainWindowSettingsTest, StoredValuesAreFittedByTheWindowAndWrittenBackAsInForce) {
    // Camera positions are only read; the lists' own positions (none) are written back.
    // A placement beyond the desktop is fitted, presets beyond the sliders are limited
    // when applied, a selection out of range means the default pair, 7 means Chinese(China).
    Store("[WebCam]\nWebCam_index=300\nWebCam_format_index=200\n"
          "[Placement]\nLeft=1800\nTop=100\nWidth=1060\nHeight=700\n"
          "[Parameter]\nRadioButton idx=9\n"
          "[Parameter1]\nGaussianBlur1 idx=500\nThreshold1=-20\n"
          "[Language]\nlanguage=7\n");
    TVistrel_Form& form = OpenShown();
    EXPECT_EQ(WebCamIndex, 44);
    EXPECT_EQ(WebCamFormatIndex, -56);
    EXPECT_EQ(form.BoundsRect(), QRect(860, 100, 1060, 700));
    EXPECT_TRUE(form.RadioButton4->isChecked());
    EXPECT_EQ(QList<int>({GaussianBlurIdx, ThresholdValue}), QList<int>({251, 2}));
    EXPECT_EQ(form.RadioButton1->text(), "(500,-20)") << "a stored preset shows as stored until selected";
    form.RadioButton1->click();
    EXPECT_EQ(QList<int>({GaussianBlurIdx, ThresholdValue}), QList<int>({300, -10}));
    EXPECT_EQ(form.RadioButton1->text(), "(300,-10)");
    EXPECT_EQ(LanguageIdx, 2);

    ASSERT_TRUE(form.close());
    const QByteArray written = Contents();
    for (const char* line : {"WebCam_index=-1", "WebCam_format_index=-1", "Left=860", "RadioButton idx=0",
                             "GaussianBlur1 idx=300", "Threshold1=-10", "language=2"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
}

TEST_F(MainWindowSettingsTest, FailedWriteKeepsTheWindowOpenAndTheNextCloseWritesEverything) {
    Store("; kept as it is\n[Language]\nlanguage=1\n");
    TVistrel_Form& form = OpenShown();
    ASSERT_EQ(LanguageIdx, 1);
    form.ChineseChina1->trigger();
    form.RadioButton3->click();
    const QByteArray before = Contents();
    ASSERT_TRUE(QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.errors, QStringList({"Unable to write to " + QFileInfo(SettingsPath()).absoluteFilePath()}));
    EXPECT_EQ(Contents(), before) << "a refused write leaves the file as it was";

    EXPECT_FALSE(form.close()) << "every close tries again";
    EXPECT_EQ(dialogs.errors.size(), 2);

    ASSERT_TRUE(QFile::setPermissions(SettingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    const QByteArray written = Contents();
    EXPECT_TRUE(written.startsWith("; kept as it is\n")) << written.toStdString();
    for (const char* line : {"WebCam_index=-1", "Top=0", "RadioButton idx=2", "language=2"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    EXPECT_EQ(dialogs.errors.size(), 2);
}

TEST_F(MainWindowSettingsTest, RefusedSecondWindowNeitherReadsNorWrites) {
    TVistrel_Form& first = OpenShown();
    first.English2->trigger();
    Store("[Language]\nlanguage=2\n");
    TVistrel_Form second(Options());
    ASSERT_TRUE(second.Refused());
    EXPECT_EQ(LanguageIdx, 1);
    second.close();
    EXPECT_EQ(Contents(), "[Language]\nlanguage=2\n");
}

}  // namespace
}  // namespace vistrel::testing
