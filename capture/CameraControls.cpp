#include "CameraControls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

#include <optional>
#include <utility>

namespace vistrel {

namespace {

// Selects item `index`; an index beyond the end leaves the list without a selection.
void SelectItem(QComboBox& list, int index) {
    list.setCurrentIndex(index < list.count() ? index : -1);
}

}  // namespace

CameraControls::CameraControls(CameraWindow& window, QObject* parent)
    : QObject(parent), window_(window) {
    busPoll_.setInterval(kBusPollMs);
    connect(&busPoll_, &QTimer::timeout, this, &CameraControls::PollBus);
    connect(&settings_, &CameraSettingsKeeper::HeldChanged, this, &CameraControls::CameraSettingsHeldChanged);
}

CameraControls::~CameraControls() {
    // The window may be going away too: only the pipeline is released here.
    busPoll_.stop();
    vistrel::ReleaseCaptureGraph(graph_);
}

void CameraControls::ListCameras() {
    ReleaseCaptureGraph();
    ListVideoDevices(window_.CameraList());
    hotplug_.Start();
}

bool CameraControls::SelectedDevice(TVideoDeviceEntry& entry) const {
    const std::optional<TVideoDeviceEntry> selected = SelectedEntry<TVideoDeviceEntry>(window_.CameraList());
    if (selected) entry = *selected;
    return selected.has_value();
}

bool CameraControls::SelectedFormat(TVideoFormatEntry& entry) const {
    const std::optional<TVideoFormatEntry> selected = SelectedEntry<TVideoFormatEntry>(window_.FormatList());
    if (selected) entry = *selected;
    return selected.has_value();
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
    hotplug_.StopAwaiting();
    if (!BuildCaptureGraph(graph_, device, format)) return;
    window_.SelectCameraSource();
    window_.ShowStopButton();
    runningFormat_ = format;
    framesCameraText_ = window_.CameraList().currentText();
    framesFormatText_ = window_.FormatList().currentText();
    CameraStarted();
    RunCaptureGraph(graph_);
    window_.ShowCameraDisconnected(false);
    window_.ShowInspectionView();
    busPoll_.start();
}

void CameraControls::CameraStarted() {
    settings_.CameraStarted(IdentityOf(graph_.Device.get()));
    // The rate shown is the camera's: frames are counted where they leave the source,
    // before the leaky queue and the grab's own pace drop any.
    frameRate_.Reset();
    GstObjectPtr<GstElement> source(gst_bin_get_by_name(GST_BIN(graph_.Pipeline.get()), "VideoCapture"));
    GstObjectPtr<GstPad> pad(source ? gst_element_get_static_pad(source.get(), "src") : nullptr);
    if (pad)
        gst_pad_add_probe(
            pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer meter) {
                static_cast<FrameRateMeter*>(meter)->Count();
                return GST_PAD_PROBE_OK;
            },
            &frameRate_, nullptr);
}

void CameraControls::DisconnectSequence() {
    if (!IsRunning()) return;
    window_.FreezeInspectionView();
    window_.ShowStartButton();
    window_.ShowCameraDisconnected(true);
    ReleaseCaptureGraph();
    newestFrame_.reset();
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
    hotplug_.StopAwaiting();  // the operator chose a camera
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
    settings_.CameraStopped();
    runningFormat_ = TVideoFormatEntry();
    window_.ShowFrameInfo(QString());
}

void CameraControls::PollBus() { HandleCaptureBus(graph_); }

bool CameraControls::Button2Click() {
    window_.ShowInspectionView();
    QImage converted;
    if (IsRunning()) {
        HandleCaptureBus(graph_);
        if (CameraFrame frame = TakeNewestFrame(graph_)) {
            newestFrame_ = std::move(frame.Sample);
            converted = std::move(frame.Bitmap);
            ++framesTaken_;
            frameRate_.Sample();
            ShowFrameInfo();
        }
    }
    if (!newestFrame_) return false;
    QImage& bitmap = window_.FrameBitmap();
    if (!converted.isNull()) {
        // Converted in the pipeline's thread and not written since: a clean picture as
        // it is. The bitmap shown until now goes back for a later frame.
        std::swap(bitmap, converted);
        GiveBackBitmap(graph_, std::move(converted));
        cleanBitmapKey_ = bitmap.cacheKey();
        return true;
    }
    // No new frame: the kept one again, clean, whatever the detector painted into the
    // bitmap before (also after a failed restart). A bitmap that nothing wrote into
    // since it got the kept frame still holds it (every write changes the cache key).
    if (!bitmap.isNull() && bitmap.cacheKey() == cleanBitmapKey_) return true;
    if (!converter_.Convert(newestFrame_.get(), bitmap)) return false;
    cleanBitmapKey_ = bitmap.cacheKey();
    return true;
}

void CameraControls::ShowFrameInfo() {
    GstCaps* caps = newestFrame_ ? gst_sample_get_caps(newestFrame_.get()) : nullptr;
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0;
    if (s == nullptr || !gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height))
        return;
    window_.ShowFrameInfo(QStringLiteral("%1\u00D7%2  %3 fps")
                              .arg(width)
                              .arg(height)
                              .arg(frameRate_.FramesPerSecond(), 0, 'f', 1));
}

}  // namespace vistrel
