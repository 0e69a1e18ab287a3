#include "Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "DetectionKeys.h"
#include "DetectionView.h"
#include "DetectorParameters.h"
#include "Dialogs.h"
#include "ErrorReport.h"

namespace vistrel {

namespace {
constexpr const char* kAnotherInstanceRunning = "Only one Vistrel allow";
}  // namespace

TVistrel_Form::TVistrel_Form(MainWindowOptions options)
    : options_(std::move(options)), instanceLock_(options_.instanceLockFolder) {
    setObjectName(QStringLiteral("Vistrel_Form"));
    setWindowTitle(QStringLiteral("Vistrel_Form"));
    BuildLayout();
    BuildMenu();
    FormCreate(this);
    if (refused_) return;

    // The detection view, created after the window and hosted in its container.
    form2_ = new TForm2(FireMonkeyContainer1);
    FireMonkeyContainer1->layout()->addWidget(form2_);
    pump_ = std::make_unique<TFramePump>(*this, *form2_);
    keyFilter_ = new DetectionKeyFilter(*this);
    BindHandlers();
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
    // 3. [Cameras] ListVideoDevices fills ComboBox1, nothing selected.
    // 4. Default parameters. [Parameter panel] the three presets and RadioButtonIdx 0.
    GaussianBlurIdx = 251;
    ThresholdValue = 2;
    // 5. [Parameter panel] RadioButton1 checked, preset 1 applied to the sliders.
    // 6. [Languages] LanguageIdx := 0.
    SourceMode = 0;
    // 7. [Settings] read camera and format positions, placement, presets, language.
    // 8. [Parameter panel] apply the stored preset choice.
    // 9. Window placement.
    PlaceOnDesktop();
    // 10. The detection view stays hidden until a source starts.
    FireMonkeyContainer1->setEnabled(false);
    FireMonkeyContainer1->hide();
    Timer1->stop();
    // 11. [Parameter panel] captions of RadioButton1..3 from the presets.
    // 12. [Languages] click the stored language's menu item; it puts BitBtn1 into its
    //     Start or Stop form by the view's enabling, which is done here until then.
    SetStartStopForm(FireMonkeyContainer1->isEnabled() ? StartStopForm::Stop : StartStopForm::Start);
    // 13, 14. Files dropped on the window reach the frame pump (dropEvent).
    setAcceptDrops(true);
    // 15. View size.
    FormResize(this);
}

void TVistrel_Form::PlaceOnDesktop() {
    const ScreenMetrics metrics = options_.screenMetrics(*this);
    if (metrics.desktop.isEmpty()) return;
    SetBoundsRect(PlaceWindow(BoundsRect(), metrics.desktop));
}

QRect TVistrel_Form::BoundsRect() const {
    const QRect frame = frameGeometry();
    return {pos(), frame.size()};
}

void TVistrel_Form::SetBoundsRect(const QRect& bounds) {
    const QSize frameExtra = frameGeometry().size() - size();
    move(bounds.topLeft());
    resize(std::max(bounds.width() - frameExtra.width(), 0), std::max(bounds.height() - frameExtra.height(), 0));
}

// ---- the window's own events ------------------------------------------------------

void TVistrel_Form::FormActivate(QObject* /*sender*/) {
    // [Cameras] restore the stored camera and format and start them.
}

void TVistrel_Form::FormResize(QObject* /*sender*/) {
    const ScreenMetrics metrics = options_.screenMetrics(*this);
    const QSize pixels(int(std::lround(FireMonkeyContainer1->width() * metrics.devicePixelRatio)),
                       int(std::lround(FireMonkeyContainer1->height() * metrics.devicePixelRatio)));
    const QSize view = ViewSizeFor(pixels, metrics.pixelsPerInch);
    ViewWidth = view.width();
    ViewHeight = view.height();
}

void TVistrel_Form::FormKeyDown(QObject* /*sender*/, quint16& /*key*/, Qt::KeyboardModifiers shift) {
    if (shift & Qt::ControlModifier) DetectEnabled ^= 1;
}

void TVistrel_Form::FormMouseEnter(QObject* /*sender*/) { BitBtn1->setFocus(Qt::MouseFocusReason); }

void TVistrel_Form::FormClose(QObject* /*sender*/) {
    // [Settings] write the settings file; a failure keeps the window open.
}

bool TVistrel_Form::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) RunHandler([this] { FormActivate(this); });
    return QMainWindow::event(event);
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
    } catch (...) {
        event->ignore();
        ReportHandlerError(std::current_exception());
    }
}

// ---- Start/Stop button and camera -------------------------------------------------

QString TVistrel_Form::StartText() const { return QStringLiteral("Start"); }  // [Languages] table in force
QString TVistrel_Form::StopText() const { return QStringLiteral("Stop"); }

void TVistrel_Form::SetStartStopForm(StartStopForm form) {
    const bool start = form == StartStopForm::Start;
    // The kind: its glyph and the default (OK) or cancel (No) role.
    BitBtn1->setIcon(style()->standardIcon(start ? QStyle::SP_DialogOkButton : QStyle::SP_DialogNoButton));
    BitBtn1->setDefault(start);
    BitBtn1->setProperty("kind", start ? QStringLiteral("OK") : QStringLiteral("No"));
    BitBtn1->setText(start ? StartText() : StopText());
    // The style sheet draws the two kinds differently.
    BitBtn1->style()->unpolish(BitBtn1);
    BitBtn1->style()->polish(BitBtn1);
}

bool TVistrel_Form::CameraRunning() const {
    return false;  // [Cameras] true exactly while the capture pipeline exists
}

void TVistrel_Form::ReleaseCaptureGraph() {
    // [Cameras] drops the capture pipeline's references.
}

void TVistrel_Form::RunStopSequence() {
    FireMonkeyContainer1->setEnabled(false);
    FireMonkeyContainer1->hide();
    Timer1->stop();
    SetStartStopForm(StartStopForm::Start);
    // [Cameras] stop the pipeline, then ReleaseCaptureGraph().
    ReleaseCaptureGraph();
}

void TVistrel_Form::Button2Click(QObject* /*sender*/) {
    // [Cameras] copies the camera's newest frame into the frame bitmap.
}

void TVistrel_Form::StartInspection() {
    FireMonkeyContainer1->setEnabled(true);
    FireMonkeyContainer1->show();
    if (!Timer1->isActive()) Timer1->start();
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
    const QString first = urls.constFirst().toLocalFile();
    // Handled once the drop is over, so its message boxes do not hold up the drag source.
    QTimer::singleShot(0, this, [this, count, first] { RunHandler([&] { pump_->HandleFileDrop(count, first); }); });
}

void TVistrel_Form::BindHandlers() {
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(Timer1); }); });
    connect(Loadfile1, &QAction::triggered, this, [this] { RunHandler([this] { Loadfile1Click(Loadfile1); }); });
    // [Cameras] ComboBox1Click, ComboBox2Click, BitBtn1Click; Button2Click.
    // [Parameter panel] TrackBar1Change, TrackBar2Change, RadioButton1Click..RadioButton4Click.
    // [Languages] English1Click, English2Click, ChineseChina1Click.
    // [Help] Help1Click, GroupBox5Click. [About] Version1Click.
}

}  // namespace vistrel
