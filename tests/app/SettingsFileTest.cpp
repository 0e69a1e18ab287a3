// The settings file: its name, the sixteen entries read and written, and failed writes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <climits>
#include <unistd.h>

#include "FileReplacementWatch.h"
#include "FileSizeLimit.h"
#include "ProfileDocument.h"
#include "QtPrint.h"
#include "RecordingDialogs.h"
#include "SettingsFile.h"


namespace vistrel {
namespace {

// Every value the settings file keeps, to set and compare in one go.
struct State {
    // Camera positions as the window holds them before a write; after a read they carry
    // WebCamIndex and WebCamFormatIndex instead, as Read shows.
    int webCam, webCamFormat;
    // Same order as the Placement entries Top, Left, Width, Height.
    int top, left, width, height;
    int radioButton, blur, threshold;
    // Three presets, one blur and threshold pair for each of the Parameter1 to Parameter3
    // sections.
    int blur1, threshold1, blur2, threshold2, blur3, threshold3;
    int language;
    // The defaulted comparison lets EXPECT_EQ compare all sixteen values at once; operator<< below
    // prints them on a mismatch.
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "webcam " << s.webCam << "," << s.webCamFormat << " placement " << s.top << "," << s.left
              << "," << s.width << "," << s.height << " selection " << s.radioButton << " params " << s.blur
              << "," << s.threshold << " presets " << s.blur1 << "," << s.threshold1 << " " << s.blur2 << ","
              << s.threshold2 << " " << s.blur3 << "," << s.threshold3 << " language " << s.language;
}

// Copies a State into the fields a write takes. Camera positions go into window, not into
// WebCamIndex, which is where Read takes them from.
void Apply(const State& s, ProgramSettings& settings) {
    settings.window = {s.webCam, s.webCamFormat, s.top, s.left, s.width, s.height};
    PresetParameters& p = settings.presets;
    p.RadioButtonIdx = s.radioButton;
    settings.parameters.GaussianBlurIdx = s.blur;
    settings.parameters.ThresholdValue = s.threshold;
    p.PresetBlur1 = s.blur1;
    p.PresetThreshold1 = s.threshold1;
    p.PresetBlur2 = s.blur2;
    p.PresetThreshold2 = s.threshold2;
    p.PresetBlur3 = s.blur3;
    p.PresetThreshold3 = s.threshold3;
    settings.LanguageIdx = s.language;
}

// After a read: the camera positions as read into WebCamIndex/WebCamFormatIndex.
State Read(const ProgramSettings& settings) {
    const WindowSettings& w = settings.window;
    const PresetParameters& p = settings.presets;
    return {settings.WebCamIndex, settings.WebCamFormatIndex, w.top, w.left, w.width, w.height, p.RadioButtonIdx,
            settings.parameters.GaussianBlurIdx, settings.parameters.ThresholdValue, p.PresetBlur1,
            p.PresetThreshold1, p.PresetBlur2, p.PresetThreshold2, p.PresetBlur3, p.PresetThreshold3,
            settings.LanguageIdx};
}

// The state the window has just before the read: nothing selected, placed at 0, 0 in its
// designed size, the start-up parameters, English.
const State kStartUp{-1, -1, 0, 0, 1055, 668, 0, 251, 2, 251, 2, 20, 1, 100, 3, 0};

// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// contents.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, so a failed open skips the write and the calling test
// goes on with the failure recorded.
void Store(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Stores contents first unless the pointer is null, then reads into settings that start as
    // kStartUp. With null, it reads whatever the last write left, or no file at all.
    State ReadFrom(const QByteArray* contents) {
        if (contents) Store(path, *contents);
        ProgramSettings settings;
        Apply(kStartUp, settings);
        settings.WebCamIndex = settings.WebCamFormatIndex = 99;  // must be replaced, also from the defaults
        ReadSettings(path, settings);
        return Read(settings);
    }

    QTemporaryDir dir;
    // Each test gets its own temporary folder, so no file is left over from another test.
    QString path = dir.filePath("Vistrel.ini");
};

TEST(SettingsPath, ExtensionOfTheExecutableIsReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vistrel/build/Vistrel", "/opt/vistrel/build/Vistrel.ini"},
        {"/opt/lens.exe", "/opt/lens.ini"},
        {"/opt/my.tools/Vistrel", "/opt/my.tools/Vistrel.ini"},
        {"/opt/Vistrel.bin.old", "/opt/Vistrel.bin.ini"},
        {"/opt/Vistrel.", "/opt/Vistrel.ini"},
        {"Vistrel", "Vistrel.ini"},
    };
    // Only the last dot of the file name counts: a dot in a folder name is kept, 'Vistrel.bin.old'
    // loses only '.old', and a bare trailing dot goes.
    for (const auto& [executable, settings] : cases) EXPECT_EQ(SettingsPathFor(executable), settings);
    // Expects the test executable's name to carry no extension, since an extension would be
    // replaced rather than kept.
    EXPECT_EQ(DefaultSettingsPath(), QCoreApplication::applicationFilePath() + ".ini");
}

TEST_F(SettingsFileTest, NoFileKeepsEveryValue) {
    // Without a file every value keeps its start-up value, and the camera positions that were set
    // to 99 come out as -1.
    EXPECT_EQ(ReadFrom(nullptr), kStartUp);
}

TEST_F(SettingsFileTest, FileContentsAndTheValuesRead) {
    // Returns kStartUp with one change applied, so each row names only what its contents alter.
    auto with = [](auto change) {
        State s = kStartUp;
        change(s);
        return s;
    };
    // Camera rows show positions read as a signed byte: 200 gives 200 - 256 = -56, 256 gives 0,
    // 300 gives 44, and 'abc' leaves -1. Other numbers accept 0x or $ hexadecimal, so '0x1F' and
    // '$1F' both give 31. Trailing text, an empty value, or 4294967296, one past the unsigned
    // 32-bit range, keep the start-up value. Section and key names match without case and without
    // their outer blanks.
    const struct {
        QByteArray contents;
        State expected;
    } cases[] = {
        {"[WebCam]\nWebCam_index=2\nWebCam_format_index=5\n", with([](State& s) { s.webCam = 2, s.webCamFormat = 5; })},
        {"[ webcam ]\n  WEBCAM_INDEX = 3 \n", with([](State& s) { s.webCam = 3; })},
        {"[WebCam]\nWebCam_index=200\nWebCam_format_index=256\n", with([](State& s) { s.webCam = -56, s.webCamFormat = 0; })},
        {"[WebCam]\nWebCam_index=300\nWebCam_format_index=-1\n", with([](State& s) { s.webCam = 44; })},
        {"[WebCam]\nWebCam_index=abc\n", kStartUp},
        {"[Placement]\nTop=-50\nLeft=1800\nWidth=3000\nheight=700\n",
         with([](State& s) { s.top = -50, s.left = 1800, s.width = 3000, s.height = 700; })},
        {"[Parameter1]\nGaussianBlur1 idx=7\n", with([](State& s) { s.blur1 = 7; })},
        {"[Parameter1]\n  GaussianBlur1 idx=7\n", with([](State& s) { s.blur1 = 7; })},
        {"[PARAMETER1]\ngaussianblur1 IDX=7\nTHRESHOLD1=-4\n", with([](State& s) { s.blur1 = 7, s.threshold1 = -4; })},
        {"[Parameter]\nGaussianBlur idx=0x1F\n", with([](State& s) { s.blur = 31; })},
        {"[Parameter]\nGaussianBlur idx=$1F\n", with([](State& s) { s.blur = 31; })},
        {"[Parameter]\nGaussianBlur idx=12abc\n", kStartUp},
        {"[Parameter]\nGaussianBlur idx=\n", kStartUp},
        {"[Parameter]\nGaussianBlur idx=4294967296\n", kStartUp},
        {"[Parameter]\nRadioButton idx=9\nThreshold=-10\n", with([](State& s) { s.radioButton = 9, s.threshold = -10; })},
        {"[Parameter2]\nGaussianBlur2 idx=500\nThreshold2=-20\n[Parameter3]\nGaussianBlur3 idx=1\nThreshold3=0\n",
         with([](State& s) { s.blur2 = 500, s.threshold2 = -20, s.blur3 = 1, s.threshold3 = 0; })},
        {"[Language]\nlanguage=7\n", with([](State& s) { s.language = 7; })},
        // Keys in the wrong section, or a section missing, count as missing.
        {"[Parameter]\nlanguage=1\nGaussianBlur1 idx=9\n", kStartUp},
        {"\xEF\xBB\xBF[Language]\r\nlanguage=1\r\n\x00\xFF garbage\r\n", with([](State& s) { s.language = 1; })},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadFrom(&c.contents), c.expected) << c.contents.toStdString();
}

TEST_F(SettingsFileTest, FirstCloseWritesAllSixteenEntriesInOrder) {
    ProgramSettings window;
    Apply(kStartUp, window);
    // With no file present, the write lays out all seven sections in a fixed order, with one blank
    // line between them and LF endings.
    WriteSettings(path, window);
    EXPECT_EQ(Contents(path),
              "[WebCam]\nWebCam_index=-1\nWebCam_format_index=-1\n\n"
              "[Placement]\nTop=0\nLeft=0\nWidth=1055\nHeight=668\n\n"
              "[Parameter]\nRadioButton idx=0\nGaussianBlur idx=251\nThreshold=2\n\n"
              "[Parameter1]\nGaussianBlur1 idx=251\nThreshold1=2\n\n"
              "[Parameter2]\nGaussianBlur2 idx=20\nThreshold2=1\n\n"
              "[Parameter3]\nGaussianBlur3 idx=100\nThreshold3=3\n\n"
              "[Language]\nlanguage=0\n");
}

TEST_F(SettingsFileTest, WhatACloseWritesTheNextStartReads) {
    // 127 is the largest camera position a signed byte keeps, and -1 stands for no camera.
    const State states[] = {
        {3, 1, -50, 860, 1060, 700, 1, 35, 1, 100, 3, 35, 1, 100, -3, 2},
        {-1, -1, 0, 0, 1920, 1080, 3, 251, 2, 300, -10, 0, 10, 7, 0, 1},
        {127, 0, 12, 34, 800, 600, 2, 100, -3, 251, 2, 20, 1, 100, -3, 0},
    };
    for (const State& state : states) {
        ProgramSettings window;
        Apply(state, window);
        WriteSettings(path, window);
        // ReadFrom starts from kStartUp with 99 as the camera, so equality shows that every entry
        // came back from the file.
        EXPECT_EQ(ReadFrom(nullptr), state);
    }
}

TEST_F(SettingsFileTest, RewritingKeepsForeignLinesAndReplacesEntriesInPlace) {
    // Mixed content: a byte order mark, a comment, CRLF endings, an entry with blanks around it, a
    // line without '=' and a section the settings do not use.
    const QByteArray before =
        "\xEF\xBB\xBF; written by hand\r\n[Language]\r\nlanguage=7\r\n[Placement]\r\n"
        "  top = 5 \r\nnot an entry\r\n[Extra]\r\nmine=keep\r\n";
    Store(path, before);
    ProgramSettings window;
    Apply(kStartUp, window);
    window.LanguageIdx = 2;  // what the language switch made of the stored 7
    window.window.top = 40;
    // Entries that exist are rewritten in place in the written spelling ('  top = 5 ' becomes
    // 'Top=40'). The missing Placement entries follow its last entry, ahead of 'not an entry'. The
    // missing sections go after [Extra], behind a blank line and with CRLF endings like the rest.
    WriteSettings(path, window);
    const QByteArray after = Contents(path);
    EXPECT_TRUE(after.startsWith("\xEF\xBB\xBF; written by hand\r\n[Language]\r\nlanguage=2\r\n[Placement]\r\n"
                                 "Top=40\r\nLeft=0\r\nWidth=1055\r\nHeight=668\r\nnot an entry\r\n"
                                 "[Extra]\r\nmine=keep\r\n\r\n[WebCam]\r\n"))
        << after.toStdString();
    // Reads back the written language, not the 7 that was in the file before.
    EXPECT_EQ(ReadFrom(nullptr).language, 2);
}

TEST_F(SettingsFileTest, AllSixteenEntriesGoIntoTheFileInOneReplacement) {
    // A crash during the close leaves the old settings or all the new ones: the new
    // file appears under its name exactly once, by a rename.
    Store(path, "; mine\n[Placement]\nTop=1\nLeft=2\nWidth=3\nHeight=4\n");
    // Counts how the file at path changes during the write: renames onto its name, and writes into
    // the file in place.
    testing::FileReplacementWatch watch(path);
    ASSERT_TRUE(watch.IsValid());
    ProgramSettings window;
    Apply(kStartUp, window);
    window.window.top = 40;
    window.window.left = 50;
    WriteSettings(path, window);

    EXPECT_EQ(watch.RenamedOnto(), 1);
    EXPECT_EQ(watch.WrittenInPlace(), 0);
    State expected = kStartUp;
    expected.top = 40;
    expected.left = 50;
    EXPECT_EQ(ReadFrom(nullptr), expected);
    // The leading comment survives the replacement, so the new file is built from the old text.
    EXPECT_TRUE(Contents(path).startsWith("; mine\n[Placement]\nTop=40\nLeft=50\n"));
}

TEST_F(SettingsFileTest, Utf16FileIsReadAndWrittenBackAsUtf16) {
    const QByteArray bom("\xFF\xFE");
    // Turns Latin-1 test text into UTF-16LE bytes behind the FF FE byte order mark.
    auto utf16 = [&](const char* text) { return bom + QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromLatin1(text)); };
    Store(path, utf16("[Language]\r\nlanguage=1\r\n[Parameter1]\r\nGaussianBlur1 idx=7\r\n"));
    State expected = kStartUp;
    expected.language = 1;
    expected.blur1 = 7;
    EXPECT_EQ(ReadFrom(nullptr), expected);
    ProgramSettings window;
    Apply(expected, window);
    WriteSettings(path, window);
    const QByteArray written = Contents(path);
    ASSERT_TRUE(written.startsWith(bom));
    // Skips the two byte order mark bytes before decoding the rest.
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(written.mid(2));
    EXPECT_TRUE(text.startsWith("[Language]\r\nlanguage=1\r\n[Parameter1]\r\nGaussianBlur1 idx=7\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[WebCam]\r\nWebCam_index=-1\r\n")) << text.toStdString();
    // Appended UTF-8 would show '[WebCam]' as plain bytes; in UTF-16 each character takes two
    // bytes, so the search fails only when all the text is UTF-16.
    EXPECT_FALSE(written.contains("[WebCam]")) << "no UTF-8 text appended";
    EXPECT_EQ(ReadFrom(nullptr), expected);
}

TEST_F(SettingsFileTest, ReadOnlyFileRaisesTheErrorWithTheFullPath) {
    Store(path, "[Language]\nlanguage=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ProgramSettings window;
    Apply(kStartUp, window);
    try {
        WriteSettings(path, window);
        FAIL() << "the write succeeded";
    } catch (const SettingsWriteError& error) {
        // Both the message and Path() carry the absolute path.
        EXPECT_EQ(error.Message(), "Unable to write to " + QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(error.Path(), QFileInfo(path).absoluteFilePath());
    }
    // A failed write leaves the old contents byte for byte.
    EXPECT_EQ(Contents(path), "[Language]\nlanguage=1\n");

    // A relative name is reported by its full path.
    const QString previous = QDir::currentPath();
    // With the temporary folder as the working directory, the relative 'Vistrel.ini' names the
    // same read-only file.
    QDir::setCurrent(dir.path());
    try {
        WriteSettings("Vistrel.ini", window);
        FAIL() << "the write succeeded";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + QFileInfo(path).absoluteFilePath());
    }
    QDir::setCurrent(previous);
}

TEST_F(SettingsFileTest, AFullDiskRaisesTheErrorAndKeepsTheOldFile) {
    // Settings as a close finds them; the disk has no room, or room for part of the file.
    ProgramSettings stored;
    Apply(kStartUp, stored);
    stored.window.top = 12;
    // The callback edits the document before it is saved, here adding a Records entry that the
    // later write does not set itself.
    WriteSettings(path, stored, [](ProfileDocument& document) {
        document.SetValue("Records", "Folder", "/srv/results/line 3");
    });
    const QByteArray before = Contents(path);
    ProgramSettings window = stored;
    window.window.top = 40;
    const QString unableToWrite = "Unable to write to " + QFileInfo(path).absoluteFilePath();
    // Two limits: no room at all, and room for half the old file's bytes, so writing the new text
    // stops part-way.
    for (const rlim_t freeBytes : {rlim_t(0), rlim_t(before.size() / 2)}) {
        SCOPED_TRACE(freeBytes);
        // The body runs under the file size limit and returns true only for a SettingsWriteError
        // carrying the full-path message.
        const int status = testing::RunWithFileSizeLimit(freeBytes, [&] {
            try {
                WriteSettings(path, window);
            } catch (const SettingsWriteError& error) {
                return error.Message() == unableToWrite;
            }
            return false;
        });
        EXPECT_EQ(status, 0) << "1: no error raised or another message, 2: another exception";
        // Under either limit, the file keeps the bytes of the first write.
        EXPECT_EQ(Contents(path), before);
    }
}

// The close of a main window as the settings write is meant to be used: a failed write
// shows its error, stops the close and keeps the window open; the next close writes the
// file again from the first entry.
class ClosingWindow : public QMainWindow {
public:
    explicit ClosingWindow(QString settingsPath) : settingsPath_(std::move(settingsPath)) {}
    // The settings each close writes; the test fills them before closing.
    ProgramSettings values;

protected:
    // A failed write ignores the event, so close() returns false and the window stays open.
    // Otherwise the event stays accepted, as a QCloseEvent is by default, and the window closes.
    void closeEvent(QCloseEvent* event) override {
        try {
            WriteSettings(settingsPath_, values);
        } catch (const SettingsWriteError& error) {
            event->ignore();
            // The error text goes through AppDialogs, which the test's RecordingDialogs captures.
            AppDialogs().ShowError(error.Message());
        }
    }

private:
    QString settingsPath_;
};

TEST_F(SettingsFileTest, FailedWriteKeepsTheWindowOpenUntilAWriteSucceeds) {
    testing::RecordingDialogs dialogs;
    // An empty, read-only settings file makes the first close fail.
    Store(path, "");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    ClosingWindow window(path);
    Apply(kStartUp, window.values);
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.errors, QStringList{"Unable to write to " + QFileInfo(path).absoluteFilePath()});

    // Once writing is allowed again the same window closes, and the file then holds every start-up
    // value.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ReadFrom(nullptr), kStartUp);
}

}  // namespace
}  // namespace vistrel
