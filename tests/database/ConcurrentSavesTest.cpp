// Several processes saving into one database at once, and a process killed while saving:
// the real batch inspector (--db) and stations saving the way the window does.
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include "DatabaseBackends.h"
#include "DatabaseTestSupport.h"
#include "QtPrint.h"
#include "ResultsDelivery.h"
#include "StationDatabase.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Runs each test twice, once on a fresh SQLite file and once on a fresh PostgreSQL server, since
// the fixture builds a new DatabaseBackend for each test.
class ConcurrentSavesTest : public ::testing::TestWithParam<Backend> {
protected:
    DatabaseBackend backend{GetParam()};

    // The window savers' folder; PendingResultsFolder derives their queue folder from it.
    QString ResultsFolder() const { return QDir(backend.Folder()).filePath("results"); }

    static void Start(QProcess& process, const QString& program, const QStringList& arguments) {
        // Error output is forwarded to the test's own, so standard output stays free for the
        // "saved" lines the kill test counts.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted()) << program.toStdString();
    }
    // A process still running after three minutes is killed. A timeout or crash both give -1,
    // which no expected exit code matches.
    static int Finish(QProcess& process) {
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_P(ConcurrentSavesTest, TwoInspectorsAndAWindowSavingAtOnceLoseNothingAndDoubleNothing) {
    const QString pictures = QDir(backend.Folder()).filePath("pictures");
    // 500 pictures, each with a dark spot.
    const QStringList files = WritePictures(pictures, 500);
    QDir().mkpath(ResultsFolder());

    QProcess first, second, window;
    // Both inspectors get the same pictures and database; only the station, and the operator for
    // the second, tell their rows apart.
    const QStringList inspect = {"--db", backend.Text(), "--quiet", "-j", "1", "--blur", "20", pictures};
    Start(first, VISTREL_INSPECT, QStringList{"--station", "A"} + inspect);
    Start(second, VISTREL_INSPECT, QStringList{"--station", "B", "--operator", "Lin"} + inspect);
    // The window saver's 100 saves show up below as 100 rows of station W with distinct serials.
    Start(window, VISTREL_WINDOW_SAVER, {ResultsFolder(), backend.Text(), "100", "W"});
    // All three processes are started before any is waited for, so their saves overlap.
    EXPECT_EQ(Finish(first), 3);  // every picture fails: none could not be saved
    EXPECT_EQ(Finish(second), 3);
    EXPECT_EQ(Finish(window), 0);

    QSqlDatabase reader = backend.Reader();
    // 500 + 500 + 100 = 1100: nothing lost and nothing saved twice.
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"), 1100);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections WHERE station = 'A'"), 500);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections WHERE station = 'B' AND operator = 'Lin'"), 500);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections WHERE station = 'W'"), 100);
    // Each picture once from each inspector.
    EXPECT_EQ(Scalar(reader, "SELECT count(DISTINCT source) FROM inspections WHERE station = 'A'"), 500);
    EXPECT_EQ(Scalar(reader, "SELECT count(DISTINCT source) FROM inspections WHERE station = 'B'"), 500);
    EXPECT_EQ(Scalar(reader, "SELECT count(DISTINCT serial) FROM inspections WHERE station = 'W'"), 100);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections WHERE counted = 0"), 0);
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
    // No results were left queued for a later delivery.
    EXPECT_EQ(QDir(PendingResultsFolder(ResultsFolder())).entryList(QDir::Files).size(), 0);
}

TEST_P(ConcurrentSavesTest, AStationKilledWhileSavingLeavesNoInspectionWithoutAllItsBlemishes) {
    QDir().mkpath(ResultsFolder());
    // Adds up the saves each killed station confirmed, a lower bound on the rows.
    int saved = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess station;
        // A different station name each round (K0 to K5), so serials from different rounds never
        // clash in the station/serial check.
        Start(station, VISTREL_WINDOW_SAVER, {ResultsFolder(), backend.Text(), "0", QString("K%1").arg(round), "40"});
        // Killed at a random moment, some saves in; 40 blemishes a result, so that the
        // kill often falls between an inspection's row and its last blemish's.
        const int after = 2 + QRandomGenerator::global()->bounded(10);
        int lines = 0;
        // Each wait lasts up to 30 s; only lines starting with "saved" count.
        while (lines < after && station.waitForReadyRead(30000))
            while (station.canReadLine()) lines += station.readLine().startsWith("saved") ? 1 : 0;
        ASSERT_GE(lines, after) << "the station stopped saving";
        QThread::usleep(QRandomGenerator::global()->bounded(30000));
        station.kill();  // SIGKILL
        station.waitForFinished();
        // Saves finished after the last line was read may also be in the database, so the total
        // below is checked as at least this.
        saved += lines;

        QSqlDatabase reader = backend.Reader();
        EXPECT_EQ(InspectionsMissingBlemishes(reader), 0) << "after round " << round;
        if (!backend.IsPostgres()) {
            QSqlQuery check("PRAGMA integrity_check", reader);
            ASSERT_TRUE(check.next());
            EXPECT_EQ(check.value(0).toString(), "ok");
        }
        // The reader is closed before the next round; Reader reopens it when needed.
        backend.CloseReader();
    }
    // What a killed station left waiting goes in with the next start.
    ResultsDatabase database(backend.Target());
    // Plays the next start: SendPending sends the results the killed stations left queued, and
    // pending 0 means all of them went in.
    ResultsDelivery delivery(database, PendingResultsFolder(ResultsFolder()), 0);
    EXPECT_EQ(delivery.SendPending().pending, 0);
    QSqlDatabase reader = backend.Reader();
    EXPECT_GE(Scalar(reader, "SELECT count(*) FROM inspections"), saved);
    // A station's serial numbers are its own: none twice.
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"),
              Scalar(reader, "SELECT count(DISTINCT station || '/' || serial) FROM inspections"));
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
}

// BackendName gives the instances the suffixes SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Both, ConcurrentSavesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
