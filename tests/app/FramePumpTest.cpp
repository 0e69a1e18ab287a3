/*
 * Drives the main window's frame pump through its picture sources and checks the source mode, the
 * dropped name, the shown frame and the reported errors. The three sources are the Load file
 * action answered from a queue, synthetic drag-and-drop events, and command-line arguments. The
 * fixture opens a window in SetUp, and tests that need a clean start reset it and call Open again.
 * Timer ticks are run one at a time through Tick, so each test decides how many frames the pump
 * produces. Dialog answers are queued, and messages and errors are recorded, through the fixture's
 * dialogs object, which tests clear between cases.
 */
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <sys/stat.h>

#include "AppFixture.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "LocalFileName.h"

namespace vistrel::testing {
namespace {

// Adds helpers on top of AppTest for driving one window's picture sources and for reading back its
// pump state.
class FramePumpTest : public AppTest {
protected:
    // The window is opened after the base setup, so every test body starts with a shown form and
    // the camera as the source.
    void SetUp() override {
        AppTest::SetUp();
        Open();
    }
    TVistrel_Form& Form() { return *window; }
    // The picture the tests inspect is the bitmap held by the second form's image, read back after
    // each load, drop or tick.
    const QImage& Frame() { return Form().Form2().Image1Bitmap(); }
    // Running means three things hold at once: the timer is active, and the view container is
    // enabled and not hidden. Idle requires the opposite of all three, so a half-started pump
    // matches neither helper.
    bool Inspecting() {
        return Form().Timer1->isActive() && Form().FireMonkeyContainer1->isEnabled() &&
               !Form().FireMonkeyContainer1->isHidden();
    }
    bool Idle() {
        return !Form().Timer1->isActive() && !Form().FireMonkeyContainer1->isEnabled() &&
               Form().FireMonkeyContainer1->isHidden();
    }
    // Ticks are run by hand: the timer is kept from firing by itself.
    void Tick() {
        // Stopping the timer first keeps a running timer from adding its own ticks between the
        // manual ones. The handler is then called directly, with the timer passed as its sender.
        Form().Timer1->stop();
        RunHandler([this] { Form().Timer1Timer(Form().Timer1); });
    }
    void LoadFile(const std::optional<QString>& answer) {
        // The queued answer is what the next open dialog returns; std::nullopt plays the part of
        // Cancel. Triggering the action afterwards consumes it.
        dialogs.openAnswers.push_back(answer);
        Form().Loadfile1->trigger();
    }
    void Drop(const QStringList& paths) {
        QList<QUrl> urls;
        // Each local path becomes a file URL, which is the form the drag-and-drop mime data
        // carries.
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        DropUrls(urls);
    }
    void DropUrls(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // Qt hands the drop to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form(), &enter);
        // The drop is only sent after the enter event has been accepted, so a form that refuses
        // the drag fails here rather than at the drop.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The baseline is taken after the drop event returns. ProcessUntil then waits until the
        // pump starts inspecting when it was not already, or a new message or error appears.
        const int before = messagesAndErrors();
        const bool wasInspecting = Inspecting();
        // The drop is handled once the drag is over.
        ProcessUntil([&] { return (!wasInspecting && Inspecting()) || messagesAndErrors() != before; });
        // One more pass lets events posted by that handling run before the caller checks the
        // state.
        QCoreApplication::processEvents();
    }
    // Messages and errors are summed, so that either kind of report counts as a change for the
    // drop wait.
    int messagesAndErrors() const { return int(dialogs.messages.size() + dialogs.errors.size()); }
    // `picture` written under the name `bytes`, which Qt's own file names cannot reach.
    static void WriteUnderBytes(const QByteArray& bytes, const QImage& picture) {
        QFile file;
        // std::fopen receives the raw bytes, so the name is never decoded into a QString on the
        // way to the file system.
        FILE* out = std::fopen(bytes.constData(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(file.open(out, QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&file, "png"));
        // QFile::open(FILE*) leaves the handle open by default, so the QFile is closed first and
        // the FILE is then closed separately.
        file.close();
        std::fclose(out);
    }
};

// ---- Load file ----------------------------------------------------------------------

TEST_F(FramePumpTest, LoadFileCancelledChangesNothing) {
    // A cancelled dialog is still counted as shown once, but nothing else may change: the pump
    // stays idle, no source is chosen and no error is reported.
    LoadFile(std::nullopt);
    EXPECT_EQ(dialogs.openDialogCount, 1);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(SourceMode(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Each kind of failure maps to its own message. In every case the pump stays idle, the source mode
// stays 0 and no frame appears.
TEST_F(FramePumpTest, LoadFileOfAMissingOrUndecodableFileReportsAndKeepsTheState) {
    const QString text = WriteText("notes.png", "not a picture");
    // Nobody writes into the pipe: a program that opened it would freeze.
    const QString fifo = files.filePath("pipe.png");
    // The pipe carries a picture suffix, so only its file type can set it apart from a real
    // picture.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {files.filePath("gone.png"), "File does not exist."},
        {text, QStringLiteral("Loading bitmap failed (%1).").arg(text)},
        {fifo, QStringLiteral("Cannot open file \"%1\". It is a named pipe, not a regular file.").arg(fifo)},
    };
    for (const auto& c : cases) {
        // Errors are cleared per case, so each expectation sees exactly the one message from that
        // load.
        dialogs.errors.clear();
        LoadFile(c.path);
        EXPECT_EQ(dialogs.errors, QStringList({c.error}));
        EXPECT_TRUE(Idle());
        EXPECT_EQ(SourceMode(), 0);
        EXPECT_TRUE(Frame().isNull());
    }
}

// A successful load sets source mode 2, starts the pump and shows SpotPicture's 64×48 frame with
// its grey corner. It also leaves the dialog remembering the chosen path.
TEST_F(FramePumpTest, LoadFileShowsThePictureAndStartsThePump) {
    const QString path = WritePicture("spot.png", SpotPicture());
    LoadFile(path);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(SourceMode(), 2);
    EXPECT_TRUE(Inspecting());
    EXPECT_EQ(Frame().size(), QSize(64, 48));
    EXPECT_EQ(Frame().pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(Form().BitBtn1->text(), "Start");
    EXPECT_EQ(Form().Pump().OpenPictureDialog1.FileName(), path);
}

TEST_F(FramePumpTest, OpenPictureDialogListsPictureTypesAndAllFiles) {
    const QStringList filters = TOpenPictureDialog::NameFilters();
    // At least three filters are expected: the combined picture filter first, the catch-all last,
    // and the individual types in between.
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters.first().startsWith("All pictures ("));
    for (const char* pattern : {"*.png", "*.jpg", "*.bmp", "*.gif"}) EXPECT_TRUE(filters.first().contains(pattern));
    EXPECT_EQ(filters.last(), "All files (*)");
}

// ---- drops ------------------------------------------------------------------------------

TEST_F(FramePumpTest, DropOfOnePictureShowsItAndRunsOnTheDroppedFile) {
    // A single supported drop sets source mode 1 and remembers the path as the dropped file name,
    // without any message.
    const QString path = WritePicture("spot.png", SpotPicture());
    Drop({path});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SourceMode(), 1);
    EXPECT_EQ(DroppedFileName(), path);
    EXPECT_TRUE(Inspecting());
    EXPECT_EQ(Frame().size(), QSize(64, 48));
}

TEST_F(FramePumpTest, DropWhileALoadedFileIsShownSwitchesToTheDroppedFile) {
    // The red file is loaded through the dialog (mode 2), then the blue drop takes over. After one
    // tick, the centre pixel (4,4) of the 8×8 picture is blue.
    LoadFile(WritePicture("red.png", Solid(8, 8, qRgb(255, 0, 0))));
    Drop({WritePicture("blue.png", Solid(8, 8, qRgb(0, 0, 255)))});
    Tick();
    EXPECT_EQ(SourceMode(), 1);
    EXPECT_EQ(Frame().pixel(4, 4), qRgb(0, 0, 255));
}

// A refused drop still switches to source mode 1 and starts the pump, with an empty frame. Two
// files leave no dropped name, while a single unsupported item keeps its path as the name.
TEST_F(FramePumpTest, DropsThatCannotBeShownAreReportedAndStillStartThePump) {
    const QString picture = WritePicture("spot.png", SpotPicture());
    const QString text = WriteText("notes.txt", "hello");
    QDir(files.path()).mkdir("folder");
    const QString folder = files.filePath("folder");
    const QString fifo = files.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QStringList paths;
        const char* message;
        QString droppedName;
    } cases[] = {
        {"two files", {picture, text}, "Only one test scrip drop allowed!", QString()},
        {"a folder", {folder}, "Unsupported image file!", folder},
        {"a text file", {text}, "Unsupported image file!", text},
        {"a named pipe", {fifo}, "Unsupported image file!", fifo},
    };
    for (const auto& c : cases) {
        window.reset();  // a new window: no drop, the camera as the source
        dialogs.messages.clear();
        Open();
        // Each case runs on its own fresh window, so an earlier drop cannot leak into the next
        // case's dropped name.
        Drop(c.paths);
        EXPECT_EQ(dialogs.messages, QStringList({c.message})) << c.what;
        EXPECT_EQ(SourceMode(), 1) << c.what;
        EXPECT_EQ(DroppedFileName(), c.droppedName) << c.what;
        EXPECT_TRUE(Inspecting()) << c.what;
        EXPECT_TRUE(Frame().isNull()) << c.what;
    }
}

TEST_F(FramePumpTest, PictureWhoseNameIsNotUtf8LoadsFromTheDialogAndFromADrop) {
    // The folder is encoded to bytes and a file name holding a byte that is not valid UTF-8 is
    // appended to it.
    const QByteArray raw = QFile::encodeName(files.path()) + "/lat\xE9.png";
    {
        QFile file;
        FILE* out = std::fopen(raw.constData(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(file.open(out, QIODevice::WriteOnly));
        ASSERT_TRUE(SpotPicture().save(&file, "png"));
        file.close();
        std::fclose(out);
    }
    // The dialog answers with the name as Qt shows it.
    LoadFile(QFile::decodeName(raw));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(SourceMode(), 2);
    EXPECT_EQ(Frame().size(), QSize(64, 48));
    // A tick opens the file again under the stored name; staying free of errors shows the name
    // still reaches the same file.
    Tick();
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // A fresh window is opened for the drop half, so the drop is not a switch away from the file
    // loaded above.
    window.reset();
    Open();
    // Percent-encoding the raw bytes keeps the non-UTF-8 byte intact in the URL, and excluding '/'
    // keeps the path separators literal.
    DropUrls({QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"))});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(' ').toStdString();
    EXPECT_EQ(SourceMode(), 1);
    EXPECT_EQ(Frame().size(), QSize(64, 48));
}

TEST_F(FramePumpTest, ANameTypedInTheLoadDialogFindsAFileQtCannotList) {
    // Two names that differ in a byte that is not UTF-8: Qt shows both as "lat\uFFFD.png"
    // (when it lists them at all); typed as the program prints them, each is its own.
    const QByteArray folder = QFile::encodeName(files.path());
    // The two files differ only in one byte, and they hold pictures of different sizes, so the
    // size of a loaded frame tells which file was opened.
    WriteUnderBytes(folder + "/lat\xE9.png", SpotPicture());
    WriteUnderBytes(folder + "/lat\xE8.png", Solid(8, 8, qRgb(0, 0, 255)));

    // Qt's own dialog hands the typed name back instead of refusing it as not found.
    bool refused = false;
    // OpenPicture blocks inside the modal dialog, so this zero-delay timer runs once that dialog's
    // event loop is already up.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The escape is typed literally, as a backslash followed by lower-case xe9. The second
        // case below uses upper-case E8, so both spellings are exercised.
        name->setText(QStringLiteral("lat\\xe9.png"));
        // A refusal is a message box of its own, which would wait for the operator.
        QTimer::singleShot(300, [&refused, dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refused = true;
                box->close();
                dialog->reject();
            }
        });
        QMetaObject::invokeMethod(dialog, "accept");  // as its Open button does
    });
    QtDialogs qtDialogs;
    const std::optional<QString> typed =
        qtDialogs.OpenPicture(nullptr, files.path() + "/", TOpenPictureDialog::NameFilters());
    EXPECT_FALSE(refused);
    ASSERT_TRUE(typed.has_value());
    // The typed text comes back unchanged, joined to the folder path.
    EXPECT_EQ(*typed, files.path() + "/lat\\xe9.png");

    // The pump finds each file by its typed name.
    const struct {
        QString typed;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {*typed, folder + "/lat\xE9.png", QSize(64, 48)},
        {files.path() + "/lat\\xE8.png", folder + "/lat\xE8.png", QSize(8, 8)},
    };
    // For each typed name, the dialog's remembered file name must equal the decoded raw bytes, and
    // the frame size (64×48 or 8×8) shows which of the two files was actually read.
    for (const auto& c : cases) {
        LoadFile(c.typed);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(Form().Pump().OpenPictureDialog1.FileName(), DecodeFileName(c.bytes));
        EXPECT_EQ(SourceMode(), 2);
        EXPECT_EQ(Frame().size(), c.size);
    }
}

TEST_F(FramePumpTest, APictureOnTheCommandLineOpensByItsBytesAndWholePath) {
    // QApplication::arguments() decodes a name as UTF-8 and loses bytes that are not;
    // a drop's path is cut at 260 characters, the command line's is not.
    QString longFolder = files.path();
    while (longFolder.size() < 300) longFolder += "/" + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(longFolder));
    // The 5 counts the slash and ".png". For example, a 305-character folder gets 57 'p's, giving
    // 305 + 1 + 57 + 4 = 367.
    const QString longPath = longFolder + "/" + QString(367 - longFolder.size() - 5, QLatin1Char('p')) + ".png";
    ASSERT_EQ(longPath.size(), 367);
    ASSERT_TRUE(SpotPicture().save(longPath, "PNG"));
    const QByteArray latin1 = QFile::encodeName(files.path()) + "/lat\xE9.png";
    WriteUnderBytes(latin1, SpotPicture());
    // One argument holds a byte that is not valid UTF-8 and the other is longer than 260
    // characters; both must open exactly as given.
    for (const QByteArray& argument : {latin1, QFile::encodeName(longPath)}) {
        window.reset();
        dialogs.messages.clear();
        Open();
        // The argument vector mimics main's: the program name first, then the picture, for a count
        // of 2.
        const char* argv[] = {"Vistrel", argument.constData()};
        OpenCommandLinePictures(Form(), CommandLinePictures(2, argv));
        ProcessUntil([&] { return Inspecting() || messagesAndErrors() > 0; });
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(' ').toStdString();
        EXPECT_EQ(SourceMode(), 1);
        // The dropped name equals the full decoded argument, not a version cut to 260 characters.
        EXPECT_EQ(DroppedFileName(), DecodeFileName(argument));
        EXPECT_EQ(Frame().size(), QSize(64, 48));
    }
}

TEST_F(FramePumpTest, LongDroppedPathIsCutTo260Characters) {
    // A real picture whose path is 300 characters long.
    QString folder = files.path();
    while (folder.size() < 200) folder += "/" + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString name = folder + "/" + QString(300 - folder.size() - 5, QLatin1Char('p')) + ".png";
    ASSERT_EQ(name.size(), 300);
    ASSERT_TRUE(SpotPicture().save(name, "PNG"));
    Drop({name});
    // Only the first 260 characters are kept, which names no existing file, so the drop is
    // reported as unsupported.
    EXPECT_EQ(DroppedFileName(), name.left(260));
    EXPECT_EQ(dialogs.messages, QStringList({"Unsupported image file!"}));
    // A drop that was shown as unsupported is not reported again by every tick.
    Tick();
    Tick();
    // The refusal was already shown as a message, so the ticks add nothing to the errors.
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST(CutDroppedPathTest, NeverSplitsACharacterOutsideTheBasicPlane) {
    EXPECT_EQ(CutDroppedPath(QString(260, 'x')).size(), 260);
    EXPECT_EQ(CutDroppedPath(QString(261, 'x')).size(), 260);
    // The four-byte character becomes a surrogate pair at positions 259 and 260. A plain cut at
    // 260 would keep only its first half.
    const QString wide = QString(259, 'x') + QString::fromUtf8("\xF0\x9F\x94\x8D") + "tail";  // U+1F50D
    const QString cut = CutDroppedPath(wide);
    // The cut steps back before the whole pair and leaves 259 characters rather than half a
    // character.
    EXPECT_EQ(cut, QString(259, 'x'));
}

// ---- the pump -----------------------------------------------------------------------------

TEST_F(FramePumpTest, MarksAppearOnlyWithDetectionOnAndNeverPileUp) {
    LoadFile(WritePicture("spot.png", SpotPicture()));
    // The design size is captured before detection is ever turned on, so the size check below has
    // a reference.
    const QSizeF designSize = Form().Form2().Image1Size();
    Tick();
    EXPECT_EQ(MarkedPixels(Frame()), 0);
    EXPECT_EQ(Form().Form2().Image1Size(), designSize) << "detection off leaves the image size";

    // DetectEnabled returns a writable reference, so assigning to it switches detection for the
    // following ticks.
    DetectEnabled() = 1;
    Tick();
    const int marks = MarkedPixels(Frame());
    EXPECT_GT(marks, 0);
    // With detection on, the image is resized to the view's width and height.
    EXPECT_EQ(Form().Form2().Image1Size(), QSizeF(ViewWidth(), ViewHeight()));
    Tick();
    EXPECT_EQ(MarkedPixels(Frame()), marks) << "each tick starts from the unmarked picture";

    DetectEnabled() = 0;
    Tick();
    EXPECT_EQ(MarkedPixels(Frame()), 0);
}

TEST_F(FramePumpTest, UnchangedFileIsNotDecodedAgainAndAReplacedOneShowsAtTheNextTick) {
    const QString path = WritePicture("shown.png", Solid(16, 16, qRgb(10, 20, 30)));
    LoadFile(path);
    // The decode count is a baseline: five ticks over an unchanged file must not decode it again.
    const long decodes = Form().Pump().Files().DecodeCount();
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(Form().Pump().Files().DecodeCount(), decodes);

    // Same size, same name, written at once: the picture on disk is what shows.
    WritePicture("shown.png", Solid(16, 16, qRgb(200, 100, 50)));
    Tick();
    EXPECT_EQ(Frame().pixel(8, 8), qRgb(200, 100, 50));

    // Replaced by renaming another file over it.
    const QString other = WritePicture("other.png", Solid(32, 8, qRgb(1, 2, 3)));
    // Removing the file and renaming another onto its name puts a different file, of a different
    // size, under the same path.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    Tick();
    EXPECT_EQ(Frame().size(), QSize(32, 8));
    EXPECT_EQ(Frame().pixel(0, 0), qRgb(1, 2, 3));
}

TEST_F(FramePumpTest, FailingFileIsReportedOnceUntilItLoadsAgain) {
    const QString path = WritePicture("shown.png", SpotPicture());
    LoadFile(path);
    DetectEnabled() = 1;
    Tick();
    // The copy detaches the snapshot from the live bitmap, so the later comparison checks that the
    // frame was left untouched.
    const QImage shown = Frame().copy();
    ASSERT_TRUE(QFile::remove(path));
    // Four ticks over the missing file produce one error between them, not one per tick.
    for (int i = 0; i < 4; ++i) Tick();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Cannot open file \"%1\".").arg(path)));
    EXPECT_EQ(Frame(), shown) << "the view keeps its last picture";

    WritePicture("shown.png", Solid(8, 8, qRgb(9, 9, 9)));
    Tick();
    EXPECT_EQ(Frame().pixel(1, 1), qRgb(9, 9, 9)) << "a file that comes back shows again";
    EXPECT_EQ(dialogs.errors.size(), 1);

    // Text written over the picture makes the next decode fail. Because a load succeeded in
    // between, this failure counts as new.
    WriteText("shown.png", "broken now");
    Tick();
    Tick();
    EXPECT_EQ(dialogs.errors.size(), 2) << "reported again after the load succeeded";
    EXPECT_EQ(dialogs.errors[1], QStringLiteral("Loading bitmap failed (%1).").arg(path));
}

TEST_F(FramePumpTest, RefusedDropWithNothingDroppedBeforeReportsTheEmptyNameOnce) {
    // Two files are refused and nothing was dropped before, so the ticks try the empty name. That
    // failure is reported once.
    Drop({WritePicture("a.png", SpotPicture()), WritePicture("b.png", SpotPicture())});
    Tick();
    Tick();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot open file \"\""));
    EXPECT_TRUE(Frame().isNull());
}

TEST_F(FramePumpTest, TimerKeepsTicksGoingAfterAFailure) {
    // This test uses the real timer rather than Tick, to show that it keeps running after a failed
    // tick.
    const QString path = WritePicture("shown.png", Solid(8, 8, qRgb(50, 50, 50)));
    LoadFile(path);
    ASSERT_TRUE(QFile::remove(path));
    // ProcessUntil reports whether the condition was met, so a timeout fails here instead of
    // hanging.
    ASSERT_TRUE(ProcessUntil([&] { return !dialogs.errors.isEmpty(); }));
    EXPECT_TRUE(Form().Timer1->isActive());
    WritePicture("shown.png", Solid(8, 8, qRgb(70, 70, 70)));
    EXPECT_TRUE(ProcessUntil([&] { return Frame().pixel(0, 0) == qRgb(70, 70, 70); }));
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(FramePumpTest, LoadFileThatFailsWhileALoadedFileRunsIsReportedOnlyOnce) {
    LoadFile(WritePicture("good.png", SpotPicture()));
    const QString bad = WriteText("bad.png", "garbage");
    // The bad file is reported by the Load action itself, and the loaded source mode 2 stays.
    LoadFile(bad);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(SourceMode(), 2);
    Tick();
    Tick();
    EXPECT_EQ(dialogs.errors.size(), 1) << "the ticks now read the confirmed name, already reported";
}

}  // namespace
}  // namespace vistrel::testing
