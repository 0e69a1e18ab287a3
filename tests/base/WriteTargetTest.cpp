// The rule for files written over in place: regular files, and links to a regular file
// of the link's owner; nothing else.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestDeviceNode.h"
#include "WriteTarget.h"

using namespace vistrel;
using vistrel::testing::MakeTestDeviceNode;

namespace {

// CheckWriteTarget takes the path in the local 8-bit file name encoding, not as a QString.
QByteArray Bytes(const QString& path) { return QFile::encodeName(path); }

void Store(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(WriteTarget, OnlyRegularFilesAndLinksToTheLinkOwnersRegularFiles) {
    // Handing a file to another uid with chown and making a device node both need root, so without
    // it the test is skipped rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node and another user's file needs root";
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(name); };
    Store(at("plain.csv"), "a\n");
    Store(at("readonly.csv"), "a\n");
    ASSERT_TRUE(QFile::setPermissions(at("readonly.csv"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    Store(at("foreign.csv"), "a\n");
    // The file goes to a uid other than the root running the test, so foreign.csv.link points from
    // a root-owned link to a file of another owner.
    ASSERT_EQ(::chown(Bytes(at("foreign.csv")).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(Bytes(at("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(MakeTestDeviceNode(at("null")));
    // Binding a Unix socket leaves a socket entry on disk. Closing the descriptor at once keeps
    // that entry, so the checks see a socket file with nothing listening.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path to the size of sun_path, so a long temporary folder name cannot
    // overflow the address.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Bytes(at("socket")).constData());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    // Each kind of entry gets a ".link" symlink beside it. Root makes the links, so their owner
    // matches every target except foreign.csv.
    for (const char* target : {"plain.csv", "readonly.csv", "foreign.csv", "folder", "pipe", "null", "socket"})
        ASSERT_TRUE(QFile::link(at(target), at((std::string(target) + ".link").c_str())));
    // The dangling link must be refused, and the final check confirms its missing target was not
    // created.
    ASSERT_TRUE(QFile::link(at("nowhere"), at("dangling.link")));

    const struct {
        const char* name;
        // The expected refusal is a piece of the message, not all of it. A direct entry is
        // described with "It is ..." and a link with "which is ..." about its target.
        const char* refusal;  // empty: allowed
        const char* file;     // what is written
    } cases[] = {
        {"new.csv", "", "new.csv"},
        {"plain.csv", "", "plain.csv"},
        {"plain.csv.link", "", "plain.csv"},
        {"readonly.csv", "It is read-only.", ""},
        {"readonly.csv.link", "It is read-only.", ""},
        {"foreign.csv", "", "foreign.csv"},  // not a link: the system's own permissions decide
        {"foreign.csv.link", "a file that belongs to another user than the link", ""},
        {"folder", "It is a folder, not a regular file.", ""},
        {"folder.link", "which is a folder, not a regular file", ""},
        {"pipe", "It is a named pipe, not a regular file.", ""},
        {"pipe.link", "which is a named pipe, not a regular file", ""},
        {"null", "It is a device, not a regular file.", ""},
        {"null.link", "which is a device, not a regular file", ""},
        {"socket", "It is a socket, not a regular file.", ""},
        {"socket.link", "which is a socket, not a regular file", ""},
        {"dangling.link", "It is a symbolic link that leads nowhere.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteTarget target = CheckWriteTarget(Bytes(at(c.name)));
        // An empty refusal marks the cases that must be allowed.
        if (*c.refusal == '\0') {
            EXPECT_TRUE(target.Allowed()) << target.refusal.toStdString();
            // A link's target is named in full, every link resolved.
            const QString written = QFile::decodeName(target.file);
            // For an allowed link, the file to write must be the fully resolved target, never a
            // link itself.
            EXPECT_FALSE(QFileInfo(written).isSymLink());
            // new.csv does not exist yet, and canonicalFilePath gives an empty string for a
            // missing file. So for that case the raw path is compared instead.
            if (QFileInfo::exists(written))
                EXPECT_EQ(QFileInfo(written).canonicalFilePath(), QFileInfo(at(c.file)).canonicalFilePath());
            else
                EXPECT_EQ(written, at(c.file));
        } else {
            EXPECT_FALSE(target.Allowed());
            // The full text goes to the failure message, so a wrong wording shows what was
            // actually produced.
            EXPECT_TRUE(target.refusal.contains(c.refusal)) << target.refusal.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(at("nowhere")));
}

}  // namespace
