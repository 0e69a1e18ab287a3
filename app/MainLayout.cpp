// The main window's controls at their design positions, sizes, captions and fonts.
// The window is laid out in pixels and not scaled for the screen's density; the anchored
// group boxes follow the client area when the window is resized.

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "LanguageSwitch.h"
#include "Main.h"

namespace vistrel {

namespace {

// The client area below the menu bar at design size.
constexpr QSize kDesignClient(1039, 609);
constexpr int kFrameTimerMs = 34;

QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

template <typename Widget>
Widget* Make(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* label = Make<QLabel>(parent, name);
    label->setText(caption);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, int left, int top) {
    auto* list = Make<QComboBox>(parent, name);
    list->setEditable(true);
    list->setEditText(QStringLiteral("None"));
    list->setGeometry(left, top, 145, 23);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->lineEdit()->setAcceptDrops(false);  // dropped files are the window's
    return list;
}

QRadioButton* MakePreset(QWidget* parent, const char* name, const QString& caption, int top) {
    auto* button = Make<QRadioButton>(parent, name);
    button->setText(caption);
    button->setGeometry(37, top, 113, 17);
    return button;
}

QSlider* MakeSlider(QWidget* parent, const char* name, int top, int height, int minimum, int maximum,
                    int tickInterval) {
    auto* slider = Make<QSlider>(parent, name);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setValue(0);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(tickInterval);
    slider->setGeometry(11, top, 150, height);
    return slider;
}

// The central widget: keeps the anchored controls in place when it is resized.
class ClientAreaWidget : public QWidget {
public:
    ClientAreaWidget(QWidget* parent, std::function<void(QSize)> arrange)
        : QWidget(parent), arrange_(std::move(arrange)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange_(size());
    }

private:
    std::function<void(QSize)> arrange_;
};

}  // namespace

void TVistrel_Form::BuildLayout() {
    setFont(WindowFont());
    clientArea_ = new ClientAreaWidget(this, [this](QSize client) { ArrangeClientArea(client); });
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(clientArea_);
    QWidget* client = clientArea_;

    // Camera and picture format with Start/Stop.
    GroupBox1 = Make<QGroupBox>(client, "GroupBox1");
    GroupBox1->setTitle(QStringLiteral("Contral List"));
    GroupBox1->setFont(GroupBoxFont());
    GroupBox1->setGeometry(8, 8, 179, 209);
    Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("Camera"), 16, 19);
    ComboBox1 = MakeList(GroupBox1, "ComboBox1", 16, 40);
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("Picture Quality"), 16, 67);
    ComboBox2 = MakeList(GroupBox1, "ComboBox2", 16, 86);
    BitBtn1 = Make<QPushButton>(GroupBox1, "BitBtn1");
    BitBtn1->setGeometry(45, 128, 82, 41);
    BitBtn1->setIconSize(QSize(16, 16));
    // The design form; creation then puts the Start form of the language in force.
    SetButtonKind(BitBtn1, ButtonKind::OK);
    BitBtn1->setText(QStringLiteral("Start"));
    Button2 = Make<QPushButton>(GroupBox1, "Button2");
    Button2->setText(QStringLiteral("Synchronize"));
    Button2->setGeometry(45, 175, 82, 26);
    Button2->hide();

    // The detection view's group box.
    GroupBox3 = Make<QGroupBox>(client, "GroupBox3");
    GroupBox3->setTitle(QStringLiteral("Video"));
    GroupBox3->setFont(GroupBoxFont());
    pnlVideo = Make<QWidget>(GroupBox3, "pnlVideo");
    pnlVideo->hide();
    FireMonkeyContainer1 = Make<QWidget>(GroupBox3, "FireMonkeyContainer1");
    auto* hostLayout = new QVBoxLayout(FireMonkeyContainer1);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);

    // Parameter panel.
    GroupBox5 = Make<QGroupBox>(client, "GroupBox5");
    GroupBox5->setTitle(QStringLiteral("Parameter Adjustment "));
    GroupBox5->setFont(GroupBoxFont());
    Label4 = MakeLabel(GroupBox5, "Label4", QStringLiteral("Degree of Blur"), 16, 24);
    TrackBar1 = MakeSlider(GroupBox5, "TrackBar1", 40, 25, 0, 300, 25);
    Label5 = MakeLabel(GroupBox5, "Label5", QStringLiteral("251"), 70, 71);
    Label7 = MakeLabel(GroupBox5, "Label7", QStringLiteral("Threshold"), 16, 90);
    TrackBar2 = MakeSlider(GroupBox5, "TrackBar2", 111, 26, -10, 10, 2);
    Label6 = MakeLabel(GroupBox5, "Label6", QStringLiteral("2"), 84, 143);
    Label3 = MakeLabel(GroupBox5, "Label3", QStringLiteral("(Degree of Blur , Threshold)"), 3, 170);
    RadioButton1 = MakePreset(GroupBox5, "RadioButton1", QStringLiteral("(251 , 2)"), 191);
    RadioButton2 = MakePreset(GroupBox5, "RadioButton2", QStringLiteral("(20 , 1)"), 223);
    RadioButton3 = MakePreset(GroupBox5, "RadioButton3", QStringLiteral("(100, 3)"), 256);
    Label8 = MakeLabel(GroupBox5, "Label8", QStringLiteral("Default Value"), 14, 283);
    RadioButton4 = MakePreset(GroupBox5, "RadioButton4", QStringLiteral("(251 , 2)"), 304);
    BitBtn2 = Make<QPushButton>(GroupBox5, "BitBtn2");
    BitBtn2->setText(QStringLiteral("Retry"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    BitBtn2->setGeometry(16, 340, 75, 25);
    BitBtn2->hide();
    Edit1 = Make<QLineEdit>(GroupBox5, "Edit1");
    Edit1->setText(QStringLiteral("0"));
    Edit1->setGeometry(97, 343, 49, 23);
    Edit1->setAcceptDrops(false);
    Edit1->hide();

    // The frame pump's clock.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kFrameTimerMs);
    Timer1->setTimerType(Qt::PreciseTimer);

    // The controls inside a group box take its font (set on each, as the style sheet
    // stops Qt from handing fonts down).
    for (QGroupBox* group : {GroupBox1, GroupBox3, GroupBox5})
        for (QWidget* control : group->findChildren<QWidget*>()) control->setFont(group->font());

    ArrangeClientArea(kDesignClient);
}

void TVistrel_Form::BuildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);
    auto action = [this](const char* name, const QString& caption) {
        auto* item = new QAction(caption, this);
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };

    File1 = new QMenu(QStringLiteral("File"), this);
    File1->setObjectName(QStringLiteral("File1"));
    Loadfile1 = action("Loadfile1", QStringLiteral("Load file"));
    File1->addAction(Loadfile1);
    MainMenu1->addMenu(File1);

    Language1 = new QMenu(QStringLiteral("Language"), this);
    Language1->setObjectName(QStringLiteral("Language1"));
    English1 = action("English1", QStringLiteral("English(US)"));
    English2 = action("English2", QStringLiteral("Chinese(Taiwan)"));
    ChineseChina1 = action("ChineseChina1", QStringLiteral("Chinese(China)"));
    Language1->addActions({English1, English2, ChineseChina1});
    MainMenu1->addMenu(Language1);

    Help1 = action("Help1", QStringLiteral("Help"));
    MainMenu1->addAction(Help1);
    Version1 = action("Version1", QStringLiteral("Version"));
    MainMenu1->addAction(Version1);

    Inspection1 = new QMenu(QStringLiteral("Inspection"), this);
    Inspection1->setObjectName(QStringLiteral("Inspection1"));
    CameraSettings1 = action("CameraSettings1", QStringLiteral("Camera settings..."));
    InspectionSettings1 = action("InspectionSettings1", QStringLiteral("Settings..."));
    SaveResult1 = action("SaveResult1", QStringLiteral("Save result"));
    // Every key pressed with Ctrl switches detection: saving has a key of its own.
    SaveResult1->setShortcut(QKeySequence(Qt::Key_F9));
    OpenResults1 = action("OpenResults1", QStringLiteral("Open results folder"));
    OpenResultsWindow1 = action("OpenResultsWindow1", QStringLiteral("Results..."));
    LoadProfile1 = action("LoadProfile1", QStringLiteral("Load profile..."));
    SaveProfile1 = action("SaveProfile1", QStringLiteral("Save profile..."));
    TuneFromSamples1 = action("TuneFromSamples1", QStringLiteral("Tune from samples..."));
    Inspection1->addActions({CameraSettings1, InspectionSettings1, SaveResult1, OpenResults1, OpenResultsWindow1});
    Inspection1->addSeparator();
    Inspection1->addActions({LoadProfile1, SaveProfile1, TuneFromSamples1});
    MainMenu1->addMenu(Inspection1);

    // Chinese captions need a taller menu bar than Latin ones (the CJK fallback face has
    // a larger line height). The bar keeps the taller height in every language, so the
    // client area and the view size do not change with the language.
    const QString title = Language1->title();
    Language1->setTitle(QString::fromUtf8("語言"));
    MainMenu1->setMinimumHeight(MainMenu1->sizeHint().height());
    Language1->setTitle(title);

    // The client area is the design size; the window is that plus the menu bar.
    move(0, 0);
    resize(kDesignClient.width(), kDesignClient.height() + MainMenu1->minimumHeight());
}

void TVistrel_Form::ArrangeClientArea(QSize client) {
    auto grow = [](int extent, int start, int endMargin) { return std::max(extent - start - endMargin, 0); };
    // Margins to the client area's right and bottom edges at design size.
    constexpr int kRightMargin = 8;
    constexpr int kBottomMargin = 8;
    GroupBox3->setGeometry(191, 8, grow(client.width(), 191, kRightMargin), grow(client.height(), 8, kBottomMargin));
    GroupBox5->setGeometry(10, 223, 177, grow(client.height(), 223, kBottomMargin));
    // The view fills the group box's client area: 2 pixels of border, 17 of caption.
    const QRect inner(2, 17, grow(GroupBox3->width(), 2, 2), grow(GroupBox3->height(), 17, 2));
    pnlVideo->setGeometry(inner);
    FireMonkeyContainer1->setGeometry(inner);
}

}  // namespace vistrel
