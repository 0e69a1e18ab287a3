#pragma once
// The main window: the camera and format lists with Start/Stop, the parameter panel,
// the "Video" group box that hosts the detection view, the main menu and the 34 ms
// timer of the frame pump. The window wires its controls to the subsystems that act.

#include <QPointer>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "AboutBox.h"
#include "FramePump.h"
#include "Help.h"
#include "InspectionStation.h"
#include "MainCameraWindow.h"
#include "ScreenGeometry.h"
#include "SingleInstance.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace vistrel {

class CameraControls;
class CameraSettingsDialog;
class CameraViewOverlay;
class DetectionKeyFilter;
class ParameterPanel;
class TForm2;
struct ProgramSettings;

// What the window takes from its creator; defaults are the running program's.
struct MainWindowOptions {
    // The desktop size and pixel density used for placement and the view size.
    ScreenMetricsSource screenMetrics = QueryScreenMetrics;
    // Folder of the single-instance lock; empty: the user's runtime folder.
    QString instanceLockFolder;
    // The settings file read at creation and written at close; empty: the executable's
    // path with ".ini" in place of its extension, or Vistrel/Vistrel.ini in the user's
    // configuration folder when the executable's folder cannot be written.
    QString settingsPath;
    // Where Help finds Help.chm, and what the About box of Version shows and asks.
    HelpOptions help;
    AboutBoxOptions about;
};

// The two forms of the Start/Stop button.
enum class StartStopForm { Start, Stop };

class TVistrel_Form : public QMainWindow, public FramePumpWindow {
    Q_OBJECT
public:
    explicit TVistrel_Form(MainWindowOptions options = {});
    ~TVistrel_Form() override;

    // True when another running program held the single-instance lock: the error box
    // was shown and nothing else of the start-up took effect. Do not show the window.
    bool Refused() const { return refused_; }

    // Controls of the layout, in the window's order (each carries its name as objectName).
    QGroupBox* GroupBox1 = nullptr;  // kept name: the camera group box (lists, Start/Stop, grab)
    QGroupBox* GroupBox3 = nullptr;  // kept name: the "Video" group box around the detection view
    QComboBox* ComboBox1 = nullptr;  // kept name: the camera list
    QComboBox* ComboBox2 = nullptr;  // kept name: the format list ("Picture Quality")
    QLabel* Label1 = nullptr;  // kept name: the camera list's caption
    QLabel* Label2 = nullptr;  // kept name: the format list's caption
    QTimer* Timer1 = nullptr;  // kept name: the frame pump's 34 ms timer
    QWidget* pnlVideo = nullptr;  // kept name: the hidden panel a capture back-end may draw into
    QPushButton* Button2 = nullptr;  // kept name: the hidden camera frame grab button
    QGroupBox* GroupBox5 = nullptr;  // kept name: the "Parameter Adjustment" group box
    QLabel* Label3 = nullptr;  // kept name: the caption of the preset pairs
    QWidget* FireMonkeyContainer1 = nullptr;  // kept name: the detection view's host
    QRadioButton* RadioButton1 = nullptr;  // kept name: preset 1
    QRadioButton* RadioButton2 = nullptr;  // kept name: preset 2
    QRadioButton* RadioButton3 = nullptr;  // kept name: preset 3
    QSlider* TrackBar1 = nullptr;  // kept name: the blur slider
    QSlider* TrackBar2 = nullptr;  // kept name: the threshold slider
    QLabel* Label4 = nullptr;  // kept name: the blur slider's caption
    QLabel* Label7 = nullptr;  // kept name: the threshold slider's caption
    QLabel* Label5 = nullptr;  // kept name: the blur value
    QLabel* Label6 = nullptr;  // kept name: the threshold value
    QLineEdit* Edit1 = nullptr;  // kept name: a hidden text field of the parameter group, no handler
    QPushButton* BitBtn1 = nullptr;  // kept name: the Start/Stop button
    QPushButton* BitBtn2 = nullptr;  // kept name: the hidden reset button (no handler)
    QMenuBar* MainMenu1 = nullptr;  // kept name: the menu bar
    QMenu* Language1 = nullptr;
    QAction* English1 = nullptr;  // kept name: the English(US) menu item
    QAction* English2 = nullptr;  // kept name: the Chinese(Taiwan) menu item
    QRadioButton* RadioButton4 = nullptr;  // kept name: the "Default Value" button (251, 2)
    QAction* ChineseChina1 = nullptr;
    QLabel* Label8 = nullptr;  // kept name: the "Default Value" caption
    QAction* Help1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* Loadfile1 = nullptr;
    QAction* Version1 = nullptr;  // kept name: the About box's menu item
    // The Inspection menu, after the other entries: camera settings, station settings,
    // saving a result, the results folder, loading and saving an inspection profile.
    QMenu* Inspection1 = nullptr;
    QAction* CameraSettings1 = nullptr;
    QAction* InspectionSettings1 = nullptr;
    QAction* SaveResult1 = nullptr;
    QAction* OpenResults1 = nullptr;
    QAction* LoadProfile1 = nullptr;
    QAction* SaveProfile1 = nullptr;
    QAction* OpenResultsWindow1 = nullptr;  // the results window (ResultsWindow.h)
    QAction* TuneFromSamples1 = nullptr;

    // The detection view hosted in FireMonkeyContainer1, the frame pump and the
    // parameter panel (the sliders and preset buttons of GroupBox5 with their handlers).
    TForm2& Form2() { return *form2_; }
    TFramePump& Pump() { return *pump_; }
    ParameterPanel& Panel() { return *panel_; }
    // The camera: its lists, Start/Stop, the frame grab and its pipeline, its settings
    // (CameraControls::CameraSettingsHeld) and the cameras coming and going.
    CameraControls& Camera() { return *camera_; }
    // The inspection station: zone, criteria and records.
    InspectionStation& Station() { return *station_; }
    // What the camera shows over the view ("Camera disconnected", frame size and rate);
    // null before the view exists.
    CameraViewOverlay* CameraOverlay() { return cameraOverlay_; }
    // The camera settings dialog (hidden until "Camera settings..." shows it).
    CameraSettingsDialog* CameraSettingsWindow() { return cameraSettingsDialog_; }

    // The settings file this window reads and writes.
    const QString& SettingsPath() const { return settingsPath_; }
    // The camera and format list positions the settings file gave at creation (negative:
    // none); the first activation starts that camera. Never updated while running.
    std::int8_t WebCamIndex = -1;
    std::int8_t WebCamFormatIndex = -1;

    // The About state: what the window's About boxes (the one of start-up and those of
    // Version) fill and read, carried from one box to the next.
    AboutState& About() { return about_; }

    // Handlers of the window's own life.
    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void FormResize(QObject* sender);
    void FormKeyDown(QObject* sender, quint16& key, Qt::KeyboardModifiers shift);
    void FormMouseEnter(QObject* sender);
    void FormClose(QObject* sender);

    // Handlers of the picture sources.
    void Timer1Timer(QObject* sender);
    void Loadfile1Click(QObject* sender);

    // Handlers of the camera: Start/Stop, a camera chosen, a format chosen.
    void BitBtn1Click(QObject* sender);
    void ComboBox1Click(QObject* sender);
    void ComboBox2Click(QObject* sender);

    // Handlers of the Language menu: the caption table of English(US), Chinese(Taiwan)
    // or Chinese(China).
    void English1Click(QObject* sender);
    void English2Click(QObject* sender);  // kept name: Chinese(Taiwan)
    void ChineseChina1Click(QObject* sender);

    // Help (menu, or a click on GroupBox5's own area) opens Help.chm; Version shows the
    // About box.
    void Help1Click(QObject* sender);
    void GroupBox5Click(QObject* sender);
    void Version1Click(QObject* sender);
    // "Camera settings..." opens the camera settings dialog (or brings it to the front).
    void CameraSettings1Click(QObject* sender);

    // Puts BitBtn1 into its Start form (kind OK, Start text) or Stop form (kind No,
    // Stop text): the kind first, then the text of the caption table in force.
    void SetStartStopForm(StartStopForm form);

    // The window's outer rectangle (frame included once the window is shown).
    QRect BoundsRect() const;
    // Places the window's outer rectangle. Before the window is first shown its frame is
    // not known yet: the rectangle is then applied again once the frame is.
    void SetBoundsRect(const QRect& bounds);

    // FramePumpWindow
    bool CameraRunning() const override;
    void RunStopSequence() override;
    void Button2Click(QObject* sender) override;  // kept name: the camera frame grab
    void StartInspection() override;
    QWidget* Window() override { return this; }

    // Drops the camera's capture pipeline (there is none before a camera starts).
    void ReleaseCaptureGraph();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();
    void BuildMenu();
    // Handlers that creation itself runs (panel, language menu) and the other menus.
    void BindWindowHandlers();
    // Handlers of the picture sources, once the view and the frame pump exist.
    void BindSourceHandlers();
    // Places the anchored controls for a client area of `client`.
    void ArrangeClientArea(QSize client);
    // Places the stored outer rectangle `stored` on the desktop: the placement steps,
    // then a usable rectangle (UsableWindowRect, at least `designSize`).
    void PlaceOnDesktop(const WindowBounds& stored, const QSize& designSize);
    // Applies the outer rectangle that creation placed before the frame was known, once
    // the window is shown with its frame.
    void ApplyPendingBounds();
    // The values the settings file stores, as they are now.
    ProgramSettings CurrentSettings() const;
    // Where the picture in view comes from, for a saved result.
    PictureSource CurrentPictureSource() const;

    MainWindowOptions options_;
    AboutState about_;
    QString settingsPath_;
    std::optional<QRect> pendingBounds_;
    SingleInstanceLock instanceLock_;
    bool refused_ = false;
    // A close has failed because the settings could not be written.
    bool settingsWriteFailed_ = false;
    // The camera controls see the window through cameraWindow_; both exist before
    // creation lists the cameras.
    MainCameraWindow cameraWindow_{*this};
    std::unique_ptr<CameraControls> camera_;
    QWidget* clientArea_ = nullptr;
    TForm2* form2_ = nullptr;
    ParameterPanel* panel_ = nullptr;
    std::unique_ptr<TFramePump> pump_;
    DetectionKeyFilter* keyFilter_ = nullptr;
    InspectionStation* station_ = nullptr;
    // The results window, while it is open: Inspection / Results... raises it.
    QPointer<QWidget> resultsWindow_;
    void OpenResultsWindow();
    CameraViewOverlay* cameraOverlay_ = nullptr;
    CameraSettingsDialog* cameraSettingsDialog_ = nullptr;
};

}  // namespace vistrel
