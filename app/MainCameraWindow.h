#pragma once
// The main window as the camera controls see it: its two lists, the hidden video panel,
// the detection view's frame bitmap, the frame pump's SourceMode and the window states
// of a running and a stopped camera.

#include "CameraWindow.h"

namespace vistrel {

class TVistrel_Form;

class MainCameraWindow final : public CameraWindow {
public:
    explicit MainCameraWindow(TVistrel_Form& form) : form_(form) {}

    QComboBox& CameraList() override;
    QComboBox& FormatList() override;
    QWidget& VideoPanel() override;
    QImage& FrameBitmap() override;
    void SelectCameraSource() override;
    bool CameraIsSource() override;
    void ShowInspectionView() override;
    void HideInspectionView() override;
    void ShowStartButton() override;
    void ShowStopButton() override;
    void FreezeInspectionView() override;
    void ShowCameraDisconnected(bool shown) override;
    void ShowFrameInfo(const QString& text) override;

private:
    TVistrel_Form& form_;
};

}  // namespace vistrel
