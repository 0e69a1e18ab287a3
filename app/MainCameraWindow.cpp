#include "MainCameraWindow.h"

#include <QComboBox>
#include <QTimer>

#include "CameraViewOverlay.h"
#include "DetectionView.h"
#include "FramePump.h"
#include "Main.h"

namespace vistrel {

QComboBox& MainCameraWindow::CameraList() { return *form_.ComboBox1; }
QComboBox& MainCameraWindow::FormatList() { return *form_.ComboBox2; }
QWidget& MainCameraWindow::VideoPanel() { return *form_.pnlVideo; }
QImage& MainCameraWindow::FrameBitmap() { return form_.Form2().Image1Bitmap(); }
// The camera reports only from the event loop, once the window has made its pump.
void MainCameraWindow::SelectCameraSource() { form_.Pump().SourceMode = InspectionSource::Camera; }
bool MainCameraWindow::CameraIsSource() { return form_.Pump().SourceMode == InspectionSource::Camera; }

// The frame pump's own "inspection on": a running Timer1 keeps its beat.
void MainCameraWindow::ShowInspectionView() { form_.StartInspection(); }

void MainCameraWindow::HideInspectionView() {
    form_.FireMonkeyContainer1->setEnabled(false);
    form_.FireMonkeyContainer1->hide();
    form_.Timer1->stop();
}

void MainCameraWindow::ShowStartButton() { form_.SetStartStopForm(StartStopForm::Start); }
void MainCameraWindow::ShowStopButton() { form_.SetStartStopForm(StartStopForm::Stop); }

}  // namespace vistrel

namespace vistrel {

// Timer1 off and the view disabled, so that the language switch puts the Start form on
// BitBtn1, but the view stays on screen with the last picture.
void MainCameraWindow::FreezeInspectionView() {
    form_.FireMonkeyContainer1->setEnabled(false);
    form_.Timer1->stop();
}

void MainCameraWindow::ShowCameraDisconnected(bool shown) {
    if (CameraViewOverlay* overlay = form_.CameraOverlay()) overlay->ShowDisconnected(shown);
}

void MainCameraWindow::ShowFrameInfo(const QString& text) {
    if (CameraViewOverlay* overlay = form_.CameraOverlay()) overlay->ShowFrameInfo(text);
}

}  // namespace vistrel
