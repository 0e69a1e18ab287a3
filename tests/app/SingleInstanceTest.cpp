// The single-instance lock: only a running holder refuses a start; whatever else is
// found in the lock file's place is reported and the start goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "SingleInstance.h"

namespace vistrel {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString LockPath() const { return SingleInstanceLock(folder.path()).FilePath(); }
};

TEST_F(SingleInstanceTest, ARunningHolderRefusesAndItsEndFreesTheLock) {
    auto first = std::make_unique<SingleInstanceLock>(folder.path());
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->Held());
    EXPECT_TRUE(first->Problem().isEmpty());
    SingleInstanceLock second(folder.path());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.Problem().isEmpty()) << "a live holder is no problem of the file";
    first.reset();
    EXPECT_TRUE(second.TryAcquire());
    EXPECT_TRUE(second.Held());
    EXPECT_TRUE(QFile::exists(second.FilePath()));
}

TEST_F(SingleInstanceTest, WhatALockFileHoldsNeverBlocksAStart) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        bool usable;  // the lock is taken (otherwise the start goes on without it)
    } cases[] = {
        {"an empty file", [](const QString& p) { QFile f(p); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, true},
        {"garbage", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("\x00\xff not a process id\n-1\n99999999999\n", 34);
         }, true},
        {"a 50 MB file", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(50 * 1024 * 1024));  // sparse
         }, true},
        {"a file left by a program that was killed", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("12345\nVistrel\nhost\n");
         }, true},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
        {"a link to nowhere", [](const QString& p) { ASSERT_TRUE(QFile::link(p + ".gone", p)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseFolder;
        SingleInstanceLock lock(caseFolder.path());
        c.make(lock.FilePath());
        EXPECT_TRUE(lock.TryAcquire());
        EXPECT_EQ(lock.Held(), c.usable);
        if (c.usable) {
            EXPECT_TRUE(lock.Problem().isEmpty()) << lock.Problem().toStdString();
            EXPECT_FALSE(SingleInstanceLock(caseFolder.path()).TryAcquire()) << "and it does refuse a second start";
        } else {
            EXPECT_TRUE(lock.Problem().contains(lock.FilePath())) << lock.Problem().toStdString();
        }
    }
}

TEST_F(SingleInstanceTest, AHolderThatIsKilledLeavesNoLockBehind) {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) GTEST_SKIP() << "flock(1) of util-linux is not installed";
    // One process holds the lock: the shell opens the file, flock(1) locks it and ends,
    // and sleep takes the shell's place with the locked file still open.
    QProcess holder;
    // A plain shell: libraries preloaded into the tests (a sanitizer runtime) may start
    // helpers of their own that would inherit the locked file and outlive the holder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    holder.setProcessEnvironment(environment);
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock 9; exec sleep 600"), LockPath()});
    ASSERT_TRUE(holder.waitForStarted());
    // The other process holds the same kernel lock once it has taken it.
    bool refused = false;
    for (int i = 0; i < 500 && !refused; ++i) {
        refused = !SingleInstanceLock(folder.path()).TryAcquire();
        if (!refused) holder.waitForFinished(10);
    }
    ASSERT_TRUE(refused) << "the holder never took the lock";
    holder.kill();  // SIGKILL: no chance to clean up
    ASSERT_TRUE(holder.waitForFinished());
    SingleInstanceLock next(folder.path());
    EXPECT_TRUE(next.TryAcquire());
    EXPECT_TRUE(next.Held());
}

}  // namespace
}  // namespace vistrel
