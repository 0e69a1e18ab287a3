#pragma once
// The main window: the camera and format lists with Start/Stop, the parameter panel,
// the "Video" group box that hosts the detection view, the main menu and the 34 ms
// timer of the frame pump. The window wires its controls to the subsystems that act.

#include <QMainWindow>
#include <QString>
#include <memory>

#include "FramePump.h"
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

class DetectionKeyFilter;
class TForm2;

// What the window takes from its creator; defaults are the running program's.
struct MainWindowOptions {
    // The desktop size and pixel density used for placement and the view size.
    ScreenMetricsSource screenMetrics = QueryScreenMetrics;
    // Folder of the single-instance lock; empty: the user's runtime folder.
    QString instanceLockFolder;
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
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;
    QWidget* pnlVideo = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* FireMonkeyContainer1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Language1 = nullptr;
    QAction* English1 = nullptr;
    QAction* English2 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QAction* ChineseChina1 = nullptr;
    QLabel* Label8 = nullptr;
    QAction* Help1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* Loadfile1 = nullptr;
    QAction* Version1 = nullptr;

    // The detection view hosted in FireMonkeyContainer1, and the frame pump.
    TForm2& Form2() { return *form2_; }
    TFramePump& Pump() { return *pump_; }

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

    // Puts BitBtn1 into its Start form (kind OK, Start text) or Stop form (kind No,
    // Stop text): the kind first, then the text of the captions in force.
    void SetStartStopForm(StartStopForm form);
    QString StartText() const;
    QString StopText() const;

    // The window's outer rectangle (frame included once the window is shown).
    QRect BoundsRect() const;
    void SetBoundsRect(const QRect& bounds);

    // FramePumpWindow
    bool CameraRunning() const override;
    void RunStopSequence() override;
    void Button2Click(QObject* sender) override;
    void StartInspection() override;
    QWidget* Window() override { return this; }

    // Drops the camera's capture pipeline (there is none before a camera starts).
    void ReleaseCaptureGraph();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();
    void BuildMenu();
    void BindHandlers();
    // Places the anchored controls for a client area of `client`.
    void ArrangeClientArea(QSize client);
    void PlaceOnDesktop();

    MainWindowOptions options_;
    SingleInstanceLock instanceLock_;
    bool refused_ = false;
    QWidget* clientArea_ = nullptr;
    TForm2* form2_ = nullptr;
    std::unique_ptr<TFramePump> pump_;
    DetectionKeyFilter* keyFilter_ = nullptr;
};

}  // namespace vistrel
