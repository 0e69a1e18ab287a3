#include "MainCameraWindow.h"

#include <QComboBox>
#include <QTimer>

#include "DetectionView.h"
#include "FramePump.h"
#include "Main.h"

namespace vistrel {

QComboBox& MainCameraWindow::CameraList() { return *form_.ComboBox1; }
QComboBox& MainCameraWindow::FormatList() { return *form_.ComboBox2; }
QWidget& MainCameraWindow::VideoPanel() { return *form_.pnlVideo; }
QImage& MainCameraWindow::FrameBitmap() { return form_.Form2().Image1Bitmap(); }
int& MainCameraWindow::SourceMode() { return vistrel::SourceMode; }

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
