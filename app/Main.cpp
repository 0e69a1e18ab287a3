#include "Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "AboutBox.h"
#include "ProfileDocument.h"
#include "CameraControls.h"
#include "CameraSettingsDialog.h"
#include "CameraSettingsKeeper.h"
#include "CameraViewOverlay.h"
#include "CaptionTables.h"
#include "DetectionKeys.h"
#include "DetectionView.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "Help.h"
#include "LanguageSwitch.h"
#include "LocalFileName.h"
#include "MessageTexts.h"
#include "ParameterPanel.h"
#include "PresetParameters.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "ResultsConnection.h"
#include "StationDatabase.h"
#include "ResultsTexts.h"
#include "ResultsWindow.h"

namespace vistrel {

namespace {
constexpr const char* kAnotherInstanceRunning = "Only one Vistrel allow";
}  // namespace

TVistrel_Form::TVistrel_Form(MainWindowOptions options)
    : options_(std::move(options)),
      settingsPath_(options_.settingsPath.isEmpty() ? ChosenSettingsPath() : options_.settingsPath),
      instanceLock_(options_.instanceLockFolder),
      camera_(std::make_unique<CameraControls>(cameraWindow_)) {
    // An update download never takes the name of the settings file or of the lock.
    options_.about.programFileNames << QFileInfo(settingsPath_).fileName()
                                    << QFileInfo(instanceLock_.FilePath()).fileName();
    setObjectName(QStringLiteral("Vistrel_Form"));
    setWindowTitle(QStringLiteral("Vistrel_Form"));
    BuildLayout();
    BuildMenu();
    camera_->KeepCameraSettingsIn(settingsPath_);
    // The panel connects its controls itself; creation checks and applies its presets.
    panel_ = new ParameterPanel(ParameterPanel::FindControls(this), this);
    BindWindowHandlers();
    FormCreate(this);
    if (refused_) return;

    // The detection view, created after the window and hosted in its container.
    form2_ = new TForm2(FireMonkeyContainer1);
    FireMonkeyContainer1->layout()->addWidget(form2_);
    form2_->UseParameters(panel_->Parameters());
    FormResize(this);  // the view size that creation worked out
    cameraOverlay_ = new CameraViewOverlay(form2_);
    // Made now, hidden, so that the language switch reaches its captions like the rest.
    cameraSettingsDialog_ = new CameraSettingsDialog(camera_->Settings(), this);
    pump_ = std::make_unique<TFramePump>(*this, *form2_);
    keyFilter_ = new DetectionKeyFilter(*this);
    BindSourceHandlers();
    // A camera whose settings drifted makes its pictures invalid until they hold again.
    form2_->SetInvalidReasonsSource([this] {
        if (pump_->SourceMode == InspectionSource::Camera && CameraRunning() && !camera_->CameraSettingsHeld())
            return std::vector<std::string>{kCameraSettingsChangedReason};
        return std::vector<std::string>{};
    });
    station_ = new InspectionStation(*form2_, this, [this] { return CurrentPictureSource(); });
    station_->Load(settingsPath_);
    connect(InspectionSettings1, &QAction::triggered, this, [this] { RunHandler([this] { station_->OpenSettingsDialog(); }); });
    connect(SaveResult1, &QAction::triggered, this, [this] { RunHandler([this] { station_->SaveResultAsked(); }); });
    connect(OpenResults1, &QAction::triggered, this, [this] { RunHandler([this] { station_->OpenResultsFolder(); }); });
    connect(LoadProfile1, &QAction::triggered, this, [this] { RunHandler([this] { station_->LoadProfileAsked(*panel_); }); });
    connect(SaveProfile1, &QAction::triggered, this, [this] { RunHandler([this] { station_->SaveProfileAsked(); }); });
    connect(OpenResultsWindow1, &QAction::triggered, this, [this] { RunHandler([this] { OpenResultsWindow(); }); });
    connect(TuneFromSamples1, &QAction::triggered, this,
            [this] { RunHandler([this] { station_->TuneFromSamplesAsked(*panel_); }); });
}

TVistrel_Form::~TVistrel_Form() = default;

// ---- creation ---------------------------------------------------------------------

void TVistrel_Form::FormCreate(QObject* /*sender*/) {
    // 1. Single-instance rule: nothing else of the start-up takes effect when refused.
    if (!instanceLock_.TryAcquire()) {
        refused_ = true;
        AppDialogs().ShowError(QString::fromLatin1(kAnotherInstanceRunning));
        return;
    }
    // 2. No capture pipeline exists yet.
    ReleaseCaptureGraph();
    // 3. The cameras fill ComboBox1, nothing selected.
    camera_->ListCameras();
    // 4. Default parameters and presets, preset 1 selected.
    SetDefaultParameters(panel_->Parameters(), panel_->Presets());
    // 5. RadioButton1 checked: preset 1 goes onto the sliders as a click puts it.
    panel_->CheckPreset1();
    // 6.
    //    (The frame pump, made once the view exists, starts with the camera as its source.)
    SetLanguageIdx(this, kLanguageEnglishUS);
    // 7. Settings read: camera and format positions, placement, presets, language. The
    //    current values are the defaults of the entries. The stored placement is applied
    //    once it is placed (9): stored numbers may be anything, and the window only ever
    //    takes a rectangle it can use.
    const QRect designBounds = BoundsRect();
    ProgramSettings stored = CurrentSettings();
    ReadSettings(settingsPath_, stored);
    WebCamIndex = stored.WebCamIndex;
    WebCamFormatIndex = stored.WebCamFormatIndex;
    panel_->Parameters() = stored.parameters;
    panel_->Presets() = stored.presets;
    // 8. The stored preset choice, applied as a click on its button.
    panel_->ApplyStoredPreset();
    // 9. Window placement: moved and cut into the desktop, then made usable (title bar on
    //    the desktop, at least the design size); the close writes back what applies. A
    //    rectangle other than the design one is an outer rectangle: it applies again once
    //    the frame is known, so that the window neither grows by its frame at every start
    //    nor leaves the desktop.
    PlaceOnDesktop(WindowBounds{stored.window.left, stored.window.top, stored.window.width, stored.window.height},
                   designBounds.size());
    if (BoundsRect() != designBounds) pendingBounds_ = BoundsRect();
    // 10. The detection view stays hidden, and Timer1 off, until a source starts.
    cameraWindow_.HideInspectionView();
    // 11. Captions of RadioButton1..3 from the presets.
    panel_->WritePresetCaptions();
    // 12. The stored language's menu item is clicked; its switch puts BitBtn1 into the
    //     Start form, as the view is disabled.
    findChild<QAction*>(QString::fromLatin1(LanguageMenuItemFor(stored.LanguageIdx)))->trigger();
    // 13, 14. Files dropped on the window reach the frame pump (dropEvent).
    setAcceptDrops(true);
    // 15. View size.
    FormResize(this);
}

void TVistrel_Form::PlaceOnDesktop(const WindowBounds& stored, const QSize& designSize) {
    // Without a screen to measure, the desktop counts as large enough for any window.
    constexpr int kUnknownDesktopSide = 32767;
    QSize desktop = options_.screenMetrics(*this).desktop;
    if (desktop.isEmpty()) desktop = QSize(kUnknownDesktopSide, kUnknownDesktopSide);
    SetBoundsRect(UsableWindowRect(PlaceWindow(stored, desktop), desktop, designSize));
}

QRect TVistrel_Form::BoundsRect() const {
    const QRect frame = frameGeometry();
    return {pos(), frame.size()};
}

void TVistrel_Form::SetBoundsRect(const QRect& bounds) {
    pendingBounds_.reset();
    const QSize frameExtra = frameGeometry().size() - size();
    move(bounds.topLeft());
    resize(std::max(bounds.width() - frameExtra.width(), 0), std::max(bounds.height() - frameExtra.height(), 0));
}

// ---- the window's own events ------------------------------------------------------

void TVistrel_Form::FormActivate(QObject* /*sender*/) {
    if (refused_) return;
    // The stored camera and format are selected and started on the first activation
    // only. Later activations (a message box or the About box closing) leave the camera
    // as it is: Start/Stop is a toggle, so repeating the restore would stop it.
    camera_->RestoreStoredCamera(WebCamIndex, WebCamFormatIndex);
}

void TVistrel_Form::FormResize(QObject* /*sender*/) {
    const ScreenMetrics metrics = options_.screenMetrics(*this);
    const QSize pixels(int(std::lround(FireMonkeyContainer1->width() * metrics.devicePixelRatio)),
                       int(std::lround(FireMonkeyContainer1->height() * metrics.devicePixelRatio)));
    const QSize view = ViewSizeFor(pixels, metrics.pixelsPerInch);
    // Creation works the size out before the view exists; the view takes it when made.
    if (!form2_) return;
    form2_->ViewWidth = view.width();
    form2_->ViewHeight = view.height();
}

void TVistrel_Form::FormKeyDown(QObject* /*sender*/, quint16& /*key*/, Qt::KeyboardModifiers shift) {
    if ((shift & Qt::ControlModifier) && form2_) form2_->DetectEnabled ^= 1;
}

void TVistrel_Form::FormMouseEnter(QObject* /*sender*/) { BitBtn1->setFocus(Qt::MouseFocusReason); }

void TVistrel_Form::FormClose(QObject* /*sender*/) {
    // A refused second program never writes the settings.
    if (refused_) return;
    // Settings write, in one replacement of the file: the sixteen entries, then the
    // station's sections, then the settings chosen per camera, so that a crash leaves
    // the old file or all of the new one. A failure throws "Unable to write to <path>":
    // closeEvent reports it and keeps the window open; the next close writes every entry
    // again.
    MakeSettingsFolder(settingsPath_);
    WriteSettings(settingsPath_, CurrentSettings(), [this](ProfileDocument& document) {
        if (station_) station_->Store(document);
        camera_->StoreCameraSettings(document);
    });
}

PictureSource TVistrel_Form::CurrentPictureSource() const {
    if (pump_->SourceMode == InspectionSource::Camera)
        return {QString(), camera_->FramesCameraText(), camera_->FramesFormatText()};
    if (pump_->SourceMode == InspectionSource::DroppedFile) return {pump_->DroppedFileName, QString(), QString()};
    return {pump_->OpenPictureDialog1.FileName(), QString(), QString()};
}

ProgramSettings TVistrel_Form::CurrentSettings() const {
    ProgramSettings current;
    current.window.cameraListPosition = ComboBox1->currentIndex();
    current.window.formatListPosition = ComboBox2->currentIndex();
    const QRect bounds = BoundsRect();
    current.window.top = bounds.top();
    current.window.left = bounds.left();
    current.window.width = bounds.width();
    current.window.height = bounds.height();
    current.WebCamIndex = WebCamIndex;
    current.WebCamFormatIndex = WebCamFormatIndex;
    current.parameters = panel_->Parameters();
    current.presets = panel_->Presets();
    current.LanguageIdx = LanguageIdxOf(this);
    return current;
}

bool TVistrel_Form::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) RunHandler([this] { FormActivate(this); });
    // A window manager may add the frame after the window is shown.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) ApplyPendingBounds();
    return QMainWindow::event(event);
}

void TVistrel_Form::ApplyPendingBounds() {
    // The frame is known when the outer rectangle is larger than the client one; a
    // window without a frame never needs the second placement.
    if (!pendingBounds_ || !isVisible() || frameGeometry().size() == size()) return;
    const QRect bounds = *pendingBounds_;
    SetBoundsRect(bounds);
}

void TVistrel_Form::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ApplyPendingBounds();
}

void TVistrel_Form::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RunHandler([this] { FormResize(this); });
}

void TVistrel_Form::enterEvent(QEnterEvent* event) {
    QMainWindow::enterEvent(event);
    RunHandler([this] { FormMouseEnter(this); });
}

void TVistrel_Form::closeEvent(QCloseEvent* event) {
    try {
        FormClose(this);
        event->accept();
    } catch (const SettingsWriteError& error) {
        // The first failure keeps the window open after its error box. A file that still
        // cannot be written would keep it open for ever: from the second failure on the
        // operator may close without saving the settings.
        if (settingsWriteFailed_) {
            const QString question = error.Message() + QStringLiteral("\n\n") + Message(MessageText::CloseWithoutSavingSettings, LanguageIdxOf(this));
            if (AppDialogs().Confirm(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                event->accept();
            else
                event->ignore();
            return;
        }
        settingsWriteFailed_ = true;
        event->ignore();
        ReportHandlerError(std::current_exception());
    } catch (...) {
        event->ignore();
        ReportHandlerError(std::current_exception());
    }
}

// ---- Start/Stop button and camera -------------------------------------------------

void TVistrel_Form::SetStartStopForm(StartStopForm form) {
    if (form == StartStopForm::Start)
        ShowStartForm(BitBtn1);
    else
        ShowStopForm(BitBtn1);
}

void TVistrel_Form::BitBtn1Click(QObject* /*sender*/) { camera_->BitBtn1Click(); }
void TVistrel_Form::ComboBox1Click(QObject* /*sender*/) { camera_->ComboBox1Click(); }
void TVistrel_Form::ComboBox2Click(QObject* /*sender*/) { camera_->ComboBox2Click(); }

bool TVistrel_Form::CameraRunning() const { return camera_->IsRunning(); }

void TVistrel_Form::ReleaseCaptureGraph() { camera_->ReleaseCaptureGraph(); }

void TVistrel_Form::RunStopSequence() {
    // View and Timer1 off, the Start form, then the pipeline stopped and released.
    if (camera_->IsRunning()) {
        camera_->StopSequence();
        return;
    }
    // Without a camera the window still takes its stopped state.
    cameraWindow_.HideInspectionView();
    cameraWindow_.ShowStartButton();
}

void TVistrel_Form::Button2Click(QObject* /*sender*/) {
    if (camera_->Button2Click()) form2_->FrameChanged();
}

void TVistrel_Form::StartInspection() {
    if (cameraOverlay_) cameraOverlay_->ShowDisconnected(false);  // a source shows again
    FireMonkeyContainer1->setEnabled(true);
    FireMonkeyContainer1->show();
    if (!Timer1->isActive()) Timer1->start();
}

// ---- language, help and About ----------------------------------------------------------

void TVistrel_Form::English1Click(QObject* /*sender*/) { SwitchLanguage(this, kLanguageEnglishUS); }
void TVistrel_Form::English2Click(QObject* /*sender*/) { SwitchLanguage(this, kLanguageChineseTaiwan); }
void TVistrel_Form::ChineseChina1Click(QObject* /*sender*/) { SwitchLanguage(this, kLanguageChineseChina); }

void TVistrel_Form::Help1Click(QObject* /*sender*/) { OpenHelp(options_.help); }
void TVistrel_Form::GroupBox5Click(QObject* /*sender*/) { OpenHelp(options_.help); }
void TVistrel_Form::Version1Click(QObject* /*sender*/) { ShowAboutBox(about_, this, options_.about); }

// ---- the Inspection menu ----------------------------------------------------------------

void TVistrel_Form::OpenResultsWindow() {
    if (resultsWindow_) {
        resultsWindow_->raise();
        resultsWindow_->activateWindow();
        return;
    }
    QString error;
    const RecordSettings& records = station_->Settings().records;
    const QSqlDatabase db = OpenStationResultsDatabase(ResultsFolder(records), records.database, error,
                                                       station_->Database().SessionPassword());
    if (!db.isOpen()) {
        AppDialogs().ShowError(ResultsTextOf(ResultsText::CannotOpenDatabase, LanguageIdxOf(this)).arg(error));
        return;
    }
    auto* window = new ResultsWindow(db, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    resultsWindow_ = window;
    window->show();
}

void TVistrel_Form::CameraSettings1Click(QObject* /*sender*/) {
    cameraSettingsDialog_->Refresh();
    cameraSettingsDialog_->show();
    cameraSettingsDialog_->raise();
    cameraSettingsDialog_->activateWindow();
}

// ---- picture sources ----------------------------------------------------------------

void TVistrel_Form::Timer1Timer(QObject* sender) { pump_->Timer1Timer(sender); }

void TVistrel_Form::Loadfile1Click(QObject* sender) { pump_->Loadfile1Click(sender); }

void TVistrel_Form::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVistrel_Form::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVistrel_Form::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    event->acceptProposedAction();
    const int count = int(urls.size());
    const QString first = LocalFileOfUrl(urls.constFirst());
    // Handled once the drop is over, so its message boxes do not hold up the drag source.
    QTimer::singleShot(0, this, [this, count, first] { RunHandler([&] { pump_->HandleFileDrop(count, first); }); });
}

void TVistrel_Form::BindWindowHandlers() {
    // TrackBar1Change, TrackBar2Change and RadioButton1Click..RadioButton4Click are the
    // panel's own. BitBtn2 and Edit1 stay hidden and have no handlers.
    auto bind = [this](QAction* item, void (TVistrel_Form::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this, [this, item, handler] { RunHandler([&] { (this->*handler)(item); }); });
    };
    bind(English1, &TVistrel_Form::English1Click);
    bind(English2, &TVistrel_Form::English2Click);
    bind(ChineseChina1, &TVistrel_Form::ChineseChina1Click);
    bind(Help1, &TVistrel_Form::Help1Click);
    bind(Version1, &TVistrel_Form::Version1Click);
    bind(CameraSettings1, &TVistrel_Form::CameraSettings1Click);
    // Only a click on the box's own area, not on a slider, label or button inside it.
    CallOnOwnAreaClick(GroupBox5, [this] { RunHandler([this] { GroupBox5Click(GroupBox5); }); });
}

void TVistrel_Form::BindSourceHandlers() {
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(Timer1); }); });
    connect(Loadfile1, &QAction::triggered, this, [this] { RunHandler([this] { Loadfile1Click(Loadfile1); }); });
    // A choice in a list, by the operator (activated), not an index set by code.
    connect(ComboBox1, &QComboBox::activated, this, [this] { RunHandler([this] { ComboBox1Click(ComboBox1); }); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { RunHandler([this] { ComboBox2Click(ComboBox2); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(BitBtn1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunHandler([this] { Button2Click(Button2); }); });
}

}  // namespace vistrel
