/*
 * Tests that results which the database cannot take at the moment wait in a pending folder and
 * later arrive in the order they were made, each exactly once. The parameterised test drives
 * StationDatabase against SQLite and Postgres. It takes the backend away and gives it back, and
 * checks that the operator gets one error and then one message. The full-disk test fills a SQLite
 * file under a file-size limit through ResultsDelivery. It then checks that the file is intact,
 * that saved plus queued results come to every result, and that SendPending delivers the rest in
 * order.
 */
#include "ResultsDelivery.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "DatabaseBackends.h"
#include "DatabaseTestSupport.h"
#include "QtPrint.h"
#include "FileSizeLimit.h"
#include "RecordingDialogs.h"
#include "StationDatabase.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class DatabaseAwayTest : public ::testing::TestWithParam<Backend> {
protected:
    DatabaseBackend backend{GetParam()};
};

// The window's way: StationDatabase, as InspectionStation::Save uses it.
TEST_P(DatabaseAwayTest, ResultsSavedWhileTheDatabaseIsAwayArriveInOrderOnceAndTheOperatorIsToldOnce) {
    RecordingDialogs dialogs;
    StationDatabase station(nullptr);
    station.SetRetryPauseMs(0);
    station.SetTimeouts({100, 2});
    RecordSettings records;
    records.folder = backend.Folder();
    records.database = backend.Text();
    station.Use(records);

    QStringList made;
    const auto save = [&](int blemishes) {
        const InspectionRow row = RowWithBlemishes(blemishes);
        made << row.id;
        station.Deliver(row);
    };
    // One save while the database is reachable, so the saves after TakeAway meet a change from
    // reachable to away.
    save(3);
    ASSERT_TRUE(station.Reachable()) << dialogs.errors.join("\n").toStdString();

    backend.TakeAway();
    // Fifty saves with 0 to 6 blemishes each, all of which must queue; only the first failure may
    // raise an error, and no message may appear yet.
    for (int i = 0; i < 50; ++i) save(i % 7);
    EXPECT_FALSE(station.Reachable());
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(station.Pending(), 50);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    backend.Give();
    // Once the backend is back, one Retry must empty all 50 queued results and report the recovery
    // once. The second Retry, with nothing queued, must add no message.
    station.Retry();  // the retry timer's turn
    EXPECT_EQ(station.Pending(), 0);
    EXPECT_TRUE(station.Reachable());
    EXPECT_EQ(dialogs.messages.size(), 1);
    station.Retry();
    save(2);

    QSqlDatabase reader = backend.Reader();
    // made holds 1 + 50 + 1 = 52 ids in the order they were created, and the commit order must
    // equal it exactly: no result is missing, repeated or reordered.
    EXPECT_EQ(IdsInCommitOrder(reader), made);
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.messages.size(), 1);
    // Every queued file is removed once its row is delivered.
    EXPECT_EQ(QDir(PendingResultsFolder(backend.Folder())).entryList(QDir::Files).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, DatabaseAwayTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

InspectionRow NumberedRow(int n) {
    InspectionRow row = RowWithBlemishes(20);
    // The id is padded to four digits, so 7 gives "result-0007".
    row.id = QString("result-%1").arg(n, 4, 10, QChar('0'));
    return row;
}

TEST(FullDiskTest, ResultsTheFullDatabaseCannotTakeWaitAndThoseSavedStayWhole) {
    DatabaseBackend backend(Backend::Sqlite);
    const QString pending = PendingResultsFolder(backend.Folder());
    // The first 10 results are saved before the size limit applies; 120 results are made in all.
    constexpr int kBefore = 10, kAll = 120;
    {
        ResultsDatabase database(backend.Target());
        QString error;
        for (int n = 0; n < kBefore; ++n)
            ASSERT_EQ(database.Save(NumberedRow(n), error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    }
    // The database's files may not grow past 160 KiB, as on a disk that fills up; the
    // queue's files are small enough to be written.
    const int status = RunWithFileSizeLimit(160 * 1024, [&] {
        ResultsDatabase database(backend.Target());
        ResultsDelivery delivery(database, pending, 0);
        bool full = false;
        for (int n = kBefore; n < kAll; ++n) {
            const DeliveryReport report = delivery.Deliver(NumberedRow(n));
            if (!report.lost.isEmpty()) return false;
            full = full || !report.reachable;
        }
        return full;
    });
    // The failure message ties status 0 to the lambda returning true: the database refused at
    // least one result and none was lost.
    ASSERT_EQ(status, 0) << "the database never filled up, or a result was lost";

    QSqlDatabase reader = backend.Reader();
    QSqlQuery check("PRAGMA integrity_check", reader);
    ASSERT_TRUE(check.next());
    // An integrity check of "ok" shows that the refused writes left the file whole.
    EXPECT_EQ(check.value(0).toString(), "ok");
    check.finish();  // else its read transaction keeps the reader on this moment's rows
    const qint64 saved = Scalar(reader, "SELECT count(*) FROM inspections");
    EXPECT_GE(saved, kBefore);
    EXPECT_LT(saved, kAll);
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
    // Each result is either a row or a JSON file in the queue. A result in both places, or in
    // neither, would make this sum differ from 120.
    EXPECT_EQ(saved + QDir(pending).entryList({"*.json"}, QDir::Files).size(), kAll);

    // Room again: the next delivery sends them all, in order.
    ResultsDatabase database(backend.Target());
    ResultsDelivery delivery(database, pending, 0);
    EXPECT_EQ(delivery.SendPending().pending, 0);
    QStringList expected;
    for (int n = 0; n < kAll; ++n) expected << NumberedRow(n).id;
    // Joining the ids with spaces makes a mismatch readable in the failure output.
    EXPECT_EQ(IdsInCommitOrder(reader).join(' '), expected.join(' '));
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
}

}  // namespace
