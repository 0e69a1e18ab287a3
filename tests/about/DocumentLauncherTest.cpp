// Showing a document through the launcher, with stand-in launchers that end as
// xdg-open does in each case.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include "DocumentLauncher.h"
#include "QStringPrinter.h"

namespace vistrel {
namespace {

// A launcher script in `folder` that notes its arguments in "arguments" and ends with `status`.
QString StandInLauncher(const QTemporaryDir& folder, int status) {
    // The script writes each argument on its own line into "arguments" and exits with the given
    // status. This lets the test check both what the launcher received and how it ended.
    const QString path = folder.filePath(QStringLiteral("launcher"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexit %2\n")
                     .arg(folder.filePath(QStringLiteral("arguments")))
                     .arg(status)
                     .toUtf8());
    script.close();
    // The owner-only rights include execute, so the script can be started directly.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(LaunchDocument, TellsEachWayOfFailingApart) {
    struct Case {
        int status;
        std::optional<DocumentFailure> failure;
    };
    // Statuses 1 to 4 each map to a distinct failure, while 0 means success and no report at all.
    const Case cases[] = {
        {0, std::nullopt},
        {1, DocumentFailure::LauncherFailed},
        {2, DocumentFailure::FileMissing},
        {3, DocumentFailure::NoViewer},
        {4, DocumentFailure::ViewerFailed},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString launcher = StandInLauncher(folder, c.status);
        std::optional<DocumentLaunchError> error;
        LaunchDocument(QStringLiteral("/srv/help/Help.chm"), [&](const DocumentLaunchError& e) { error = e; }, launcher);
        // The status is only known once the launcher ends, so nothing may be reported before the
        // event loop runs.
        EXPECT_FALSE(error) << "a launcher that has started reports later";
        QFile arguments(folder.filePath(QStringLiteral("arguments")));
        // Waits up to 10 s for a report, or on success for the script to have written its
        // arguments.
        EXPECT_TRUE(QTest::qWaitFor([&] { return error || (c.status == 0 && arguments.size() > 0); }, 10'000));
        if (c.status == 0) QTest::qWait(200);  // give a wrong report the time to come
        ASSERT_EQ(error.has_value(), c.failure.has_value()) << "status " << c.status;
        if (error) {
            EXPECT_EQ(error->failure, *c.failure) << "status " << c.status;
            EXPECT_EQ(error->detail, QStringLiteral("launcher ended with status %1").arg(c.status));
        }
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        // The document path reaches the launcher as exactly one argument.
        EXPECT_EQ(arguments.readAll(), QByteArray("/srv/help/Help.chm\n"));
    }
}

TEST(LaunchDocument, AMissingLauncherIsReportedAtOnce) {
    std::optional<DocumentLaunchError> error;
    LaunchDocument(QStringLiteral("/srv/help/Help.chm"), [&](const DocumentLaunchError& e) { error = e; },
                   QStringLiteral("vistrel-no-such-launcher"));
    // A launcher that cannot be found is reported at once, before LaunchDocument returns.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->failure, DocumentFailure::NoLauncher);
    EXPECT_EQ(error->detail, QStringLiteral("vistrel-no-such-launcher was not found"));
}

}  // namespace
}  // namespace vistrel
