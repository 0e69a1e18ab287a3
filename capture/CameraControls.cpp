#include "CameraControls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

namespace vistrel {

namespace {

template <typename Entry>
bool SelectedEntry(const QComboBox& list, Entry& entry) {
    const int index = list.currentIndex();
    if (index < 0) return false;
    const QVariant data = list.itemData(index);
    if (!data.canConvert<Entry>()) return false;  // e.g. a text the operator typed in
    entry = data.value<Entry>();
    return true;
}

// Selects item `index`; an index beyond the end leaves the list without a selection.
void SelectItem(QComboBox& list, int index) {
    list.setCurrentIndex(index < list.count() ? index : -1);
}

}  // namespace

CameraControls::CameraControls(CameraWindow& window, QObject* parent)
    : QObject(parent), window_(window) {
    busPoll_.setInterval(kBusPollMs);
    connect(&busPoll_, &QTimer::timeout, this, &CameraControls::PollBus);
}

CameraControls::~CameraControls() { ReleaseCaptureGraph(); }

void CameraControls::ListCameras() {
    ReleaseCaptureGraph();
    ListVideoDevices(window_.CameraList());
}

bool CameraControls::SelectedDevice(TVideoDeviceEntry& entry) const {
    return SelectedEntry(window_.CameraList(), entry);
}

bool CameraControls::SelectedFormat(TVideoFormatEntry& entry) const {
    return SelectedEntry(window_.FormatList(), entry);
}

void CameraControls::RestoreStoredCamera(int webCamIndex, int webCamFormatIndex) {
    if (restored_) return;
    restored_ = true;
    QCoreApplication::processEvents();
    if (webCamIndex < 0) return;
    SelectItem(window_.CameraList(), webCamIndex);
    ComboBox1Click();
    QCoreApplication::processEvents();
    if (webCamFormatIndex < 0) return;
    SelectItem(window_.FormatList(), webCamFormatIndex);
    BitBtn1Click();
}

void CameraControls::BitBtn1Click() {
    TVideoDeviceEntry device;
    TVideoFormatEntry format;
    if (!SelectedDevice(device) || !SelectedFormat(format)) return;

    if (IsRunning()) {
        StopSequence();
        return;
    }
    if (!BuildCaptureGraph(graph_, device, format)) return;
    window_.SourceMode() = 0;
    window_.ShowStopButton();
    RunCaptureGraph(graph_);
    window_.ShowInspectionView();
    busPoll_.start();
}

void CameraControls::StopSequence() {
    if (!IsRunning()) return;
    window_.HideInspectionView();
    window_.ShowStartButton();
    StopCaptureGraph(graph_);
    ReleaseCaptureGraph();
    newestFrame_.reset();  // a later start shows nothing of this camera
}

void CameraControls::ComboBox1Click() {
    TVideoDeviceEntry device;
    if (!SelectedDevice(device)) return;
    QComboBox& formats = window_.FormatList();
    if (!ListVideoFormats(device.Name, device.SameNameIndex, formats)) return;
    formats.setCurrentIndex(0);
    formats.setFocus();
}

void CameraControls::ComboBox2Click() {
    TVideoFormatEntry format;
    if (!SelectedFormat(format)) return;
    if (IsRunning()) {
        StopCaptureGraph(graph_);
        ReleaseCaptureGraph();
        FitVideoPanel();
    }
    BitBtn1Click();
}

void CameraControls::FitVideoPanel() {
    QWidget& panel = window_.VideoPanel();
    QWidget* box = panel.parentWidget();
    if (box == nullptr || box->height() < 24) return;
    panel.resize(box->width(), box->height() - 23);
}

void CameraControls::ReleaseCaptureGraph() {
    busPoll_.stop();
    vistrel::ReleaseCaptureGraph(graph_);
}

void CameraControls::PollBus() { HandleCaptureBus(graph_); }

bool CameraControls::Button2Click() {
    window_.ShowInspectionView();
    if (IsRunning()) {
        HandleCaptureBus(graph_);
        if (GstSamplePtr frame = TakeNewestFrame(graph_)) {
            newestFrame_ = std::move(frame);
            ++framesTaken_;
        }
    }
    // Also after a failed restart the last frame is shown clean rather than re-marked.
    return newestFrame_ && CopyFrameToBitmap(newestFrame_.get(), window_.FrameBitmap());
}

}  // namespace vistrel
