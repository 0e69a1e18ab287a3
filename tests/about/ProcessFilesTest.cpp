// Recognising the process that was started to show a file.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "ProcessFiles.h"

namespace vistrel {
namespace {

// A process that waits with `argument` on its command line, as a viewer started for it.
class Waiting {
public:
    explicit Waiting(const QString& argument) {
        // "viewer" and argument follow the script as sh's $0 and $1. The script never uses them;
        // they are there only to appear among the process's arguments.
        process_.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), QStringLiteral("viewer"), argument});
        process_.waitForStarted();
    }
    ~Waiting() {
        // The process is killed and waited for, so no sleeping shell outlives the test.
        process_.kill();
        process_.waitForFinished();
    }
    qint64 Pid() const { return process_.processId(); }

private:
    QProcess process_;
};

TEST(ProcessShowsFile, FindsTheFileAmongTheArguments) {
    QTemporaryDir folder;
    const QString help = folder.filePath(QStringLiteral("Help.chm"));
    QFile(help).open(QIODevice::WriteOnly);

    // The four processes hold the plain path, its file URL, the path with a "/./" detour, and
    // another file. The first three must all count as showing help, so the matching is expected to
    // look past the spelling of the location.
    const Waiting byPath(help), byUrl(QUrl::fromLocalFile(help).toString()),
        byDetour(folder.path() + QStringLiteral("/./Help.chm")), other(folder.filePath(QStringLiteral("Other.chm")));
    EXPECT_TRUE(ProcessShowsFile(byPath.Pid(), help));
    EXPECT_TRUE(ProcessShowsFile(byUrl.Pid(), help));
    EXPECT_TRUE(ProcessShowsFile(byDetour.Pid(), help));
    EXPECT_FALSE(ProcessShowsFile(other.Pid(), help));
    EXPECT_FALSE(ProcessShowsFile(byPath.Pid(), folder.filePath(QStringLiteral("Other.chm"))));
    // Pid 0 and the test program's own pid must both be rejected, even though the latter has no
    // such argument anyway.
    EXPECT_FALSE(ProcessShowsFile(0, help));
    EXPECT_FALSE(ProcessShowsFile(QCoreApplication::applicationPid(), help)) << "never the program itself";
}

}  // namespace
}  // namespace vistrel
