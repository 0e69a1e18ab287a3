// Profile files on disk: crash-safe replacement that keeps permissions and links.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "ProfileFile.h"
#include "ProfileDocument.h"
#include "QtPrint.h"

namespace vistrel {
namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Store(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

ino_t Inode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class ProfileFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("Vistrel.ini");
};

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite) {
    ProfileFile file(path);
    EXPECT_EQ(file.ReadInteger("S", "k", 251), 251);
    EXPECT_FALSE(file.ReadString("S", "k"));
    ASSERT_TRUE(file.WriteInteger("S", "k", -3));
    EXPECT_EQ(Contents(path), "[S]\nk=-3\n");
    EXPECT_EQ(ProfileFile(path).ReadInteger("s", " K ", 0), -3);
    EXPECT_EQ(file.ReadInteger("S", "k", 0), -3);
}

TEST_F(ProfileFileTest, EveryWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    Store(path, "; mine\n[S]\nk=1\n");
    ProfileFile file(path);
    const ino_t before = Inode(path);
    ASSERT_TRUE(file.WriteInteger("S", "k", 2));
    // A new file renamed over the old one, not the old one truncated and rewritten.
    EXPECT_NE(Inode(path), before);
    EXPECT_EQ(Contents(path), "; mine\n[S]\nk=2\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Vistrel.ini"});
    // Each write starts from the file as it is on disk now.
    Store(path, "[S]\nk=2\nedited=yes\n");
    ASSERT_TRUE(file.WriteInteger("T", "j", 5));
    EXPECT_EQ(Contents(path), "[S]\nk=2\nedited=yes\n\n[T]\nj=5\n");
}

TEST_F(ProfileFileTest, PermissionsOfTheFileAreKept) {
    Store(path, "[S]\nk=1\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    ASSERT_TRUE(ProfileFile(path).WriteInteger("S", "k", 2));
    EXPECT_EQ(Contents(path), "[S]\nk=2\n");
    constexpr auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & modeBits, permissions);
}

TEST_F(ProfileFileTest, ReadOnlyFileIsRefusedAndLeftAlone) {
    // Also for root, whom the system would let write it.
    Store(path, "[S]\nk=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ProfileFile file(path);
    EXPECT_EQ(file.ReadInteger("S", "k", 0), 1);
    EXPECT_FALSE(file.WriteInteger("S", "k", 2));
    EXPECT_FALSE(file.WriteInteger("New", "k", 2));
    EXPECT_EQ(Contents(path), "[S]\nk=1\n");
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::WriteOwner | QFileDevice::WriteOther), 0);
}

TEST_F(ProfileFileTest, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    QDir(dir.path()).mkdir("real");
    const QString target = dir.filePath("real/settings.ini");
    Store(target, "[S]\nk=1\n");
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(ProfileFile(path).WriteInteger("S", "k", 2));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    EXPECT_EQ(Contents(target), "[S]\nk=2\n");

    // A link whose target is read-only is refused like the file itself.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    EXPECT_FALSE(ProfileFile(path).WriteInteger("S", "k", 3));
    EXPECT_EQ(Contents(target), "[S]\nk=2\n");
}

TEST_F(ProfileFileTest, LinkIsFollowedForWritingOnlyToARegularFileOfTheLinksOwner) {
    // Anything else is refused like a read-only file: nothing is created or changed
    // where the link points, and writing never waits on a pipe.
    const QString folder = dir.filePath("folder");
    QDir(dir.path()).mkdir("folder");
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString foreign = dir.filePath("foreign.ini");
    Store(foreign, "[S]\nk=1\n");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), ::getuid() + 1, ::getgid()), 0) << "run as root";
    const struct {
        const char* what;
        QString target;
    } refused[] = {
        {"a missing file", dir.filePath("elsewhere.ini")},
        {"a device", "/dev/null"},
        {"a folder", folder},
        {"a named pipe", fifo},
        {"another user's file", foreign},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(c.target, path));
        EXPECT_FALSE(ProfileFile(path).WriteInteger("S", "k", 2));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere.ini")));
    EXPECT_EQ(Contents(foreign), "[S]\nk=1\n");
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(ProfileFileTest, Utf16FilesAreReadAndWrittenBackInTheirEncoding) {
    const struct {
        const char* what;
        QStringConverter::Encoding encoding;
        QByteArray bom;
    } cases[] = {
        {"little endian", QStringConverter::Utf16LE, "\xFF\xFE"},
        {"big endian", QStringConverter::Utf16BE, "\xFE\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto utf16 = [&](const QString& text) { return c.bom + QStringEncoder(c.encoding).encode(text); };
        Store(path, utf16(QString::fromUtf16(u"; Fenster \u6a19\u6e96\r\n[S]\r\nk=1\r\n")));
        ProfileFile file(path);
        EXPECT_EQ(file.ReadInteger("S", "k", 0), 1);
        ASSERT_TRUE(file.Rewrite([](ProfileDocument& document) {
            document.SetValue("S", "k", "2");
            document.SetValue("T", "j", "3");
        }));
        EXPECT_EQ(Contents(path), utf16(QString::fromUtf16(u"; Fenster \u6a19\u6e96\r\n[S]\r\nk=2\r\n\r\n[T]\r\nj=3\r\n")));
        EXPECT_EQ(ProfileFile(path).ReadInteger("T", "j", 0), 3);
    }
    // Broken UTF-16 (a cut-off last character) is read, but not written back changed.
    Store(path, QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0" "1\0\n", 17));
    ProfileFile broken(path);
    EXPECT_EQ(broken.ReadInteger("S", "k", 0), 1);
    EXPECT_FALSE(broken.WriteInteger("S", "k", 2));
    EXPECT_EQ(Contents(path).size(), 17);
}

TEST_F(ProfileFileTest, RewriteIsOneReplacementAndAFailedChangeWritesNothing) {
    Store(path, "[S]\nk=1\n");
    const ino_t before = Inode(path);
    EXPECT_THROW(ProfileFile::Rewrite(path, [](ProfileDocument& document) {
        document.SetValue("S", "k", "2");
        document.SetValue("S", "bad=key", "3");
    }), std::invalid_argument);
    EXPECT_EQ(Contents(path), "[S]\nk=1\n");
    EXPECT_EQ(Inode(path), before);
    ASSERT_TRUE(ProfileFile::Rewrite(path, [](ProfileDocument& document) {
        document.SetValue("S", "k", "2");
        document.SetValue("T", "j", "3");
    }));
    EXPECT_EQ(Contents(path), "[S]\nk=2\n\n[T]\nj=3\n");
}

TEST_F(ProfileFileTest, WhatCannotBeReadIsNeitherReadNorOverwritten) {
    // A folder in the file's place.
    QDir(dir.path()).mkdir("Vistrel.ini");
    EXPECT_EQ(ProfileFile(path).ReadInteger("S", "k", 9), 9);
    EXPECT_FALSE(ProfileFile(path).WriteInteger("S", "k", 1));
    EXPECT_TRUE(QFileInfo(path).isDir());

    // A file larger than any settings file (sparse, so the test stays small on disk).
    const QString huge = dir.filePath("huge.ini");
    Store(huge, "[S]\nk=1\n");
    ASSERT_TRUE(QFile::resize(huge, ProfileFile::kMaxFileBytes + 1));
    EXPECT_EQ(ProfileFile(huge).ReadInteger("S", "k", 9), 9);
    EXPECT_FALSE(ProfileFile(huge).WriteInteger("S", "k", 2));
    EXPECT_EQ(QFileInfo(huge).size(), ProfileFile::kMaxFileBytes + 1);

    // A folder that does not exist.
    EXPECT_FALSE(ProfileFile(dir.filePath("no/such/Vistrel.ini")).WriteInteger("S", "k", 1));
}

TEST_F(ProfileFileTest, AWriteThatFailsOnAFullDiskKeepsTheOldFile) {
    // The file as a close finds it, with a changed entry to write, on a disk with no
    // room at all, with room for a few bytes, and with room for less than the new file.
    QByteArray before = "; written by hand\n[Placement]\nTop=1\nLeft=2\nWidth=3\nHeight=4\n";
    while (before.size() < 5000) before += "; padding that makes the file larger than a disk block\n";
    const struct {
        const char* what;
        rlim_t freeBytes;
    } cases[] = {{"no room", 0}, {"a few bytes", 100}, {"one block", 4096}, {"room for the old file only", rlim_t(before.size())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(path, before);
        const int status = testing::RunWithFileSizeLimit(c.freeBytes, [&] {
            return ProfileFile(path).WriteInteger("Placement", "Top", 12345);
        });
        EXPECT_EQ(status, 1) << "the write reports its failure";
        EXPECT_EQ(Contents(path), before) << "the old file stays byte for byte";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Vistrel.ini"})
            << "nothing is left beside it";
    }
    // With room enough the same write goes through.
    EXPECT_EQ(testing::RunWithFileSizeLimit(rlim_t(before.size()) + 16, [&] {
        return ProfileFile(path).WriteInteger("Placement", "Top", 12345);
    }), 0);
    EXPECT_TRUE(Contents(path).startsWith("; written by hand\n[Placement]\nTop=12345\n"));
}

TEST_F(ProfileFileTest, AWriteNeverMakesTheFileTooLargeToBeReadBack) {
    // A file of exactly the largest size is read; a write that would make it larger is
    // refused and leaves it as it was, still readable.
    QByteArray full = "[S]\nk=1\n";
    full += QByteArray(ProfileFile::kMaxFileBytes - full.size() - 1, ';') + "\n";
    ASSERT_EQ(full.size(), ProfileFile::kMaxFileBytes);
    Store(path, full);
    ProfileFile file(path);
    EXPECT_EQ(file.ReadInteger("S", "k", 9), 1);
    EXPECT_FALSE(file.WriteInteger("S", "k", 22));
    EXPECT_FALSE(file.WriteInteger("T", "j", 3));
    EXPECT_EQ(Contents(path), full);
    // A write that keeps its size goes through.
    EXPECT_TRUE(file.WriteInteger("S", "k", 2));
    EXPECT_EQ(QFileInfo(path).size(), ProfileFile::kMaxFileBytes);
    EXPECT_EQ(ProfileFile(path).ReadInteger("S", "k", 9), 2);
}

}  // namespace
}  // namespace vistrel
