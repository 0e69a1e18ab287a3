// Files written whole: never over anything but a regular file (or a link to one of the
// link's owner), which QSaveFile alone would replace whatever it is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "FileBytes.h"
#include "TestDeviceNode.h"
#include "WholeFile.h"

using namespace vistrel;
using vistrel::testing::FileBytes;
using vistrel::testing::IsTestDeviceNode;
using vistrel::testing::MakeTestDeviceNode;

namespace {

// This 8×6 uniform gray image is just something valid for WritePngWhole to save.
QImage Gray() {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    return picture;
}

// Both writers take a path and return an error text, which is empty on success, so every case runs
// once through each of them.
const struct Writer {
    const char* name;
    std::function<QString(const QString&)> write;
} kWriters[] = {
    {"WriteFileWhole", [](const QString& path) { return WriteFileWhole(path, "new text\n"); }},
    {"WritePngWhole", [](const QString& path) { return WritePngWhole(path, Gray()); }},
};

TEST(WholeFile, ALinkToADeviceOrPipeIsRefusedAndTheNodeStays) {
    // Making a device node with mknod needs root, so the test skips otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        const QString node = dir.filePath("null"), fifo = dir.filePath("pipe");
        ASSERT_TRUE(MakeTestDeviceNode(node));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const struct {
            QString path;
            const char* reason;
        } cases[] = {
            {dir.filePath("out.link"), "which is a device, not a regular file"},
            {node, "It is a device, not a regular file."},
            {dir.filePath("pipe.link"), "which is a named pipe, not a regular file"},  // returns, never waits
        };
        // The links are made after the case table because their paths come from it: case 0 links
        // to the device, case 2 links to the pipe, and case 1 is the device itself.
        ASSERT_TRUE(QFile::link(node, cases[0].path));
        ASSERT_TRUE(QFile::link(fifo, cases[2].path));
        for (const auto& c : cases) {
            const QString error = writer.write(c.path);
            // Every refusal starts with the quoted path and then states what the path, or its link
            // target, really is.
            EXPECT_TRUE(error.startsWith("Cannot write \"" + c.path + "\".")) << error.toStdString();
            EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        }
        // The checks after the writes confirm that the device is still a device and, through lstat
        // so the path is not followed, that the pipe is still a pipe.
        EXPECT_TRUE(IsTestDeviceNode(node)) << "the device was replaced by a file";
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        // System is needed to list the device and the pipe, and Hidden to list any dot-named
        // temporary file. Exactly these four names means no temporary file was left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                             QDir::Name),
                  QStringList({"null", "out.link", "pipe", "pipe.link"}))
            << "no file put beside them";
    }
}

// The target was made by this process, so it belongs to the link's owner; that is the one case
// where writing through a link is allowed.
TEST(WholeFile, ALinkToTheOwnersRegularFileStaysALinkAndItsTargetIsReplaced) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        const QString target = dir.filePath("target"), link = dir.filePath("link");
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_EQ(writer.write(link), QString());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // The old bytes are gone, and reading through the link gives the target's new bytes, so
        // the link still points at it.
        EXPECT_NE(FileBytes(target), "old");
        EXPECT_EQ(FileBytes(target), FileBytes(link));
    }
}

}  // namespace
