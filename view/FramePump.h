#pragma once
// Picture sources and the frame pump.
//
// Inspection runs on one of three sources, chosen by the pump's SourceMode: the live
// camera, the picture file dropped on the main window or the file chosen with "Load
// file". Every tick of the main window's Timer1 brings the current picture
// of that source into the detection view's frame bitmap and runs the view's per-frame
// entry, which marks blemishes while detection is on.

#include <QString>
#include <QStringList>
#include <optional>

#include "PictureFileSource.h"

class QObject;
class QWidget;

namespace vistrel {

class TForm2;

// Where the pump takes its picture; the numbers are those the program has always used
// for the three sources.
enum class InspectionSource { Camera = 0, DroppedFile = 1, LoadedFile = 2 };

// A drop's path is taken up to this many characters, as the original program's drop
// buffer (the Windows path limit) took it; a path given on the command line is taken whole.
inline constexpr int kMaxDroppedPathLength = 260;

// Texts shown to the operator.
inline constexpr const char* kTooManyFilesDropped = "Only one test scrip drop allowed!";
inline constexpr const char* kUnsupportedImageFile = "Unsupported image file!";
inline constexpr const char* kFileDoesNotExist = "File does not exist.";

// `path` cut to kMaxDroppedPathLength UTF-16 characters, never inside a surrogate pair.
QString CutDroppedPath(const QString& path);

// What the pump needs from the main window that hosts it.
class FramePumpWindow {
public:
    virtual ~FramePumpWindow() = default;
    // True exactly while the camera's capture pipeline exists.
    virtual bool CameraRunning() const = 0;
    // Stops the running camera: view disabled and hidden, Timer1 off, Start form.
    virtual void RunStopSequence() = 0;
    // The camera source: copies the camera's newest frame into the frame bitmap.
    virtual void Button2Click(QObject* sender) = 0;  // kept name: the camera frame grab
    // Enables and shows the detection view, then enables Timer1.
    virtual void StartInspection() = 0;
    // The window itself: the sender of the per-frame entry and the dialogs' parent.
    virtual QWidget* Window() = 0;
};

// The open-picture dialog: remembers the file name confirmed last.
class TOpenPictureDialog {
public:
    explicit TOpenPictureDialog(FramePumpWindow& window) : window_(window) {}
    // Runs the dialog (through the program's dialogs); true when a file was confirmed.
    bool Execute();
    QString FileName() const { return fileName_; }
    // "All pictures" with every readable type, then each type, then all files.
    static QStringList NameFilters();

private:
    FramePumpWindow& window_;
    QString fileName_;
};

// The frame pump: the picture sources into the detection view at every tick.
class TFramePump {
public:
    TFramePump(FramePumpWindow& window, TForm2& view);

    // One tick of Timer1. An error of the source ends the tick before detection and
    // is thrown on to the general error report, once: while the same source keeps
    // failing its later ticks end quietly, until the source changes or a picture of
    // it loads again.
    void Timer1Timer(QObject* sender);  // kept name: the tick
    // File / Load file.
    void Loadfile1Click(QObject* sender);
    // A drop of `fileCount` files on the main window; `firstPath` is the first one's.
    void HandleFileDrop(int fileCount, const QString& firstPath);
    // Files given on the command line: handled as a drop, but with the whole path.
    void HandleCommandLineFiles(int fileCount, const QString& firstPath);

    TOpenPictureDialog OpenPictureDialog1;  // kept name: the "Load file" dialog
    const PictureFileSource& Files() const { return files_; }

    // The source of the pictures: the camera at first; a drop or a loaded file switches
    // to that file, a camera start back to the camera.
    InspectionSource SourceMode = InspectionSource::Camera;
    // Path of the file dropped last (at most kMaxDroppedPathLength characters), or given
    // on the command line.
    QString DroppedFileName;

private:
    struct SourceKey {
        InspectionSource mode = InspectionSource::Camera;
        QString path;
        bool operator==(const SourceKey&) const = default;
    };
    // The failure of `key` was shown to the operator: its ticks stay quiet.
    void NoteReported(const SourceKey& key) { reportedFailure_ = key; }
    // A drop or the command line: `path` is the first file's, as it is to be read.
    void TakeGivenFiles(int fileCount, const QString& path);

    FramePumpWindow& window_;
    TForm2& view_;
    PictureFileSource files_;
    std::optional<SourceKey> reportedFailure_;
};

}  // namespace vistrel
