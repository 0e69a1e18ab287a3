/*
 * Gives tests a CameraWindow whose widgets are real Qt objects under a hidden host, so camera code
 * can fill its lists and video panel without the main window. Each state change sets a public flag
 * and appends a tag to `log`, so a test can check both the final state and the order of calls.
 * `CameraIsSource` also logs "SourceMode", so reads of the mode show up in the log as well.
 */
#pragma once
// A stand-in for the main window's camera side: bare widgets, a frame bitmap, a
// SourceMode of its own, and a log of the state changes in the order they happened.

#include <QComboBox>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include "CameraWindow.h"

namespace vistrel::testing {

class FakeCameraWindow : public CameraWindow {
public:
    // The lists are editable with NoInsert so that "None" shows as edit text while the lists hold
    // no items. The panel starts hidden inside `groupBox3`, as a real video panel would before
    // showing.
    FakeCameraWindow() {
        host.resize(1039, 609);
        cameras.setEditable(true);
        cameras.setInsertPolicy(QComboBox::NoInsert);
        cameras.setEditText(QStringLiteral("None"));
        formats.setEditable(true);
        formats.setInsertPolicy(QComboBox::NoInsert);
        formats.setEditText(QStringLiteral("None"));
        groupBox3.setGeometry(191, 8, 840, 593);
        panel.setGeometry(2, 17, 10, 10);
        panel.hide();
    }

    QComboBox& CameraList() override { return cameras; }
    QComboBox& FormatList() override { return formats; }
    QWidget& VideoPanel() override { return panel; }
    QImage& FrameBitmap() override { return bitmap; }
    void SelectCameraSource() override {
        log << QStringLiteral("SourceMode");
        sourceMode = 0;
    }
    bool CameraIsSource() override {
        log << QStringLiteral("SourceMode");
        return sourceMode == 0;
    }
    void ShowInspectionView() override {
        viewShown = timerOn = true;
        log << QStringLiteral("ShowView");
    }
    void HideInspectionView() override {
        viewShown = timerOn = false;
        log << QStringLiteral("HideView");
    }
    void ShowStartButton() override {
        stopForm = false;
        log << QStringLiteral("StartForm");
    }
    void ShowStopButton() override {
        stopForm = true;
        log << QStringLiteral("StopForm");
    }
    void FreezeInspectionView() override {
        timerOn = false;
        log << QStringLiteral("FreezeView");
    }
    void ShowCameraDisconnected(bool shown) override { disconnectedShown = shown; }
    void ShowFrameInfo(const QString& text) override { frameInfo = text; }

    QWidget host;
    QComboBox cameras{&host};
    QComboBox formats{&host};
    QWidget groupBox3{&host};
    QWidget panel{&groupBox3};
    QImage bitmap;
    // Only `SelectCameraSource` writes it, and only to 0. A test makes `CameraIsSource` false by
    // setting another value directly.
    int sourceMode = 0;
    bool viewShown = false;
    // Set only by `ShowInspectionView`. Both hiding and freezing clear it, while `viewShown` stays
    // as it was on a freeze.
    bool timerOn = false;
    bool stopForm = false;
    bool disconnectedShown = false;
    QString frameInfo;
    QStringList log;
};

}  // namespace vistrel::testing
