/*
 * Checks the results database layer end to end. It covers parsing the database setting into a
 * SQLite file or PostgreSQL target, building an inspection row and round-tripping it through JSON,
 * saving and reading on both backends, the delivery queue with refused or already committed rows,
 * and PostgreSQL notifications and passwords. The parameterised tests get a fresh database per
 * backend from DatabaseBackend, while the PostgreSQL-only tests make their own server. Password
 * tests point PGPASSFILE at a temporary file and restore the earlier value at the end.
 */
#include "ResultsDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include "DatabaseBackends.h"
#include "DatabaseTestSupport.h"
#include "QtPrint.h"
#include "ResultsDelivery.h"
#include "RecordingDialogs.h"
#include "ResultsSchema.h"
#include "StationDatabase.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// The fields a parsed setting must yield; port -1 and empty texts stand for parts the setting does
// not give.
struct TargetCase {
    const char* text;
    DatabaseTarget::Kind kind;
    const char* file;  // SQLite, relative to /base
    const char* host;
    int port;
    const char* database;
    const char* user;
    const char* options;
};

TEST(DatabaseTargetTest, TheSettingNamesAFileOrAServer) {
    using K = DatabaseTarget::Kind;
    // A blank or all-space setting falls back to results.sqlite in the base folder, relative names
    // resolve against it, and ".." is normalised away. For URLs, both schemes are accepted, the
    // user comes from before the "@" or from user=, a host given as a query parameter is
    // percent-decoded, and only parameters other than host, port, user and database end up in
    // options.
    const TargetCase cases[] = {
        {"", K::Sqlite, "/base/results.sqlite", "", -1, "", "", ""},
        {"  ", K::Sqlite, "/base/results.sqlite", "", -1, "", "", ""},
        {"line.sqlite", K::Sqlite, "/base/line.sqlite", "", -1, "", "", ""},
        {"/data/../data/all.db", K::Sqlite, "/data/all.db", "", -1, "", "", ""},
        {"postgresql://db.line.local/results?user=station", K::Postgres, "", "db.line.local", -1, "results", "station", ""},
        {"postgresql://station@10.0.0.5:5433/results", K::Postgres, "", "10.0.0.5", 5433, "results", "station", ""},
        {"postgres://db/results?user=s&sslmode=require", K::Postgres, "", "db", -1, "results", "s", "sslmode=require"},
        {"postgresql:///results?host=/tmp/pg%20x&user=u", K::Postgres, "", "/tmp/pg x", -1, "results", "u", ""},
        {"postgresql:///?service=line", K::Postgres, "", "", -1, "", "", "service=line"},
        {"postgresql://db/results?port=6000&connect_timeout=2", K::Postgres, "", "db", 6000, "results", "", "connect_timeout=2"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        // "/base" is the folder relative SQLite names resolve against.
        const std::optional<DatabaseTarget> target = ParseDatabaseTarget(c.text, "/base", error);
        ASSERT_TRUE(target) << error.toStdString();
        EXPECT_EQ(target->kind, c.kind);
        EXPECT_EQ(target->file, c.file);
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->database, c.database);
        EXPECT_EQ(target->user, c.user);
        EXPECT_EQ(target->options, c.options);
    }
}

TEST(DatabaseTargetTest, APasswordOrAnUnusableParameterIsRefusedWithTheReason) {
    // Each refused setting must name its reason: a password in either place, an unusable parameter
    // value, a non-numeric port, or a path with more than one segment.
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://station:secret@db/results", "password"},
        {"postgresql://db/results?user=s&password=secret", "password"},
        {"postgresql://db/results?options=-c%20x%3Dy", "cannot be used"},
        {"postgresql://db/results?sslmode=a;b", "cannot be used"},
        {"postgresql://db/results?port=http", "port"},
        {"postgresql://db/a/b", "'/'"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(ParseDatabaseTarget(text, "/base", error));
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        // The refusal message must never repeat the password it refused.
        EXPECT_FALSE(error.contains("secret")) << error.toStdString();
    }
}

TEST(InspectionRowTest, OnlyCountedBlemishesAreRowsWithTheirPlaceInTheZone) {
    // Three counted blemishes plus one uncounted from ResultWithBlemishes, in a zone centred at
    // (320, 240) with radius 200.
    const InspectionRow row = RowWithBlemishes(3);
    EXPECT_EQ(row.id.size(), 36);
    // savedAt drops the milliseconds and keeps the local offset, while savedUtc keeps them in UTC,
    // one hour earlier than the +01:00 local time.
    EXPECT_EQ(row.savedAt, "2026-12-14T09:30:00+01:00");
    EXPECT_EQ(row.savedUtc, QDateTime::fromString("2026-12-14T08:30:00.250Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_EQ(row.verdict, "fail");
    // Blemish 0 has area 100 - 0, the largest of the four.
    EXPECT_EQ(row.largest, 100);
    // The uncounted fourth blemish gets no row.
    ASSERT_EQ(row.blemishes.size(), 3u);
    EXPECT_EQ(row.blemishes[0].n, 0);
    // Zone-relative place is (x - cx) / r: (120.5 - 320) / 200 = -0.9975, and (240.5 - 240) / 200
    // = 0.0025.
    EXPECT_DOUBLE_EQ(row.blemishes[0].fx, (120.5 - 320) / 200);
    EXPECT_DOUBLE_EQ(row.blemishes[0].fy, 0.5 / 200);
    // Blemish 2 is light (2 % 3 == 2) and outer (index not below 2).
    EXPECT_EQ(row.blemishes[2].polarity, "light");
    EXPECT_EQ(row.blemishes[2].region, "outer");

    InspectionResult whole = ResultWithBlemishes(1);
    // Without a zone, the place is relative to the picture width: 2 * 120.5 / 640 - 1 =
    // -0.6234375.
    whole.zone.reset();
    const InspectionRow picture = MakeInspectionRow(whole, {});
    EXPECT_FALSE(picture.zoneCx);
    EXPECT_DOUBLE_EQ(picture.blemishes[0].fx, 2 * 120.5 / 640 - 1);

    QString error;
    // JSON written for a row reads back equal, with or without a zone; JSON missing fields or not
    // JSON at all is refused.
    EXPECT_EQ(InspectionRowFromJson(InspectionRowJson(row), error), row) << error.toStdString();
    EXPECT_EQ(InspectionRowFromJson(InspectionRowJson(picture), error), picture) << error.toStdString();
    EXPECT_FALSE(InspectionRowFromJson("{\"id\": \"x\"}", error));
    EXPECT_FALSE(InspectionRowFromJson("not json", error));
}

class ResultsDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    DatabaseBackend backend{GetParam()};
};

// Save followed by Read must give back an equal row, blemishes included.
TEST_P(ResultsDatabaseTest, AResultIsReadBackAsSavedAndAResendIsAlreadyThere) {
    ResultsDatabase database(backend.Target());
    const InspectionRow row = RowWithBlemishes(20);
    QString error;
    ASSERT_EQ(database.Save(row, error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    const std::optional<InspectionRow> read = database.Read(row.id, error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(*read, row);

    InspectionRow resend = row;
    resend.blemishes.pop_back();  // a resend is not looked at: the first one stands
    // The second Save is recognised by id alone, so the table keeps the first row's 20 blemishes,
    // not the resend's 19.
    EXPECT_EQ(database.Save(resend, error), ResultsDatabase::SaveOutcome::AlreadyThere) << error.toStdString();
    QSqlDatabase reader = backend.Reader();
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"), 1);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM blemishes"), 20);

    // Zero blemishes, no zone fields and a null operator must also survive the round trip; Qt's
    // QString equality treats null and empty as equal.
    InspectionRow empty = RowWithBlemishes(0);
    empty.zoneCx.reset(), empty.zoneCy.reset(), empty.zoneRadius.reset();
    empty.operatorName = QString();  // a null text is saved as an empty one
    ASSERT_EQ(database.Save(empty, error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    EXPECT_EQ(database.Read(empty.id, error), empty);
}

TEST_P(ResultsDatabaseTest, ARowTheDatabaseRefusesIsSetAsideAndHoldsUpNoOther) {
    ResultsDatabase database(backend.Target());
    ResultsDelivery delivery(database, QDir(backend.Folder()).filePath("results-pending"), 0);
    InspectionRow broken = RowWithBlemishes(2);
    // Refused rows are reported as lost rather than pending, so they are not retried forever.
    broken.blemishes[1].n = 0;  // two blemishes of one number: the key refuses the second
    const DeliveryReport refused = delivery.Deliver(broken);
    EXPECT_FALSE(refused.lost.isEmpty());
    EXPECT_EQ(refused.pending, 0);
    const InspectionRow good = RowWithBlemishes(2);
    // A good row after the refused one is still delivered, and exactly one inspection is in the
    // table.
    const DeliveryReport delivered = delivery.Deliver(good);
    EXPECT_EQ(delivered.delivered, 1) << delivered.error.toStdString();
    QSqlDatabase reader = backend.Reader();
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"), 1);
    EXPECT_EQ(InspectionsMissingBlemishes(reader), 0);
    // The refused row is kept in the pending folder with a .refused suffix.
    EXPECT_EQ(QDir(delivery.PendingFolder()).entryList({"*.refused"}, QDir::Files).size(), 1);
}

TEST_P(ResultsDatabaseTest, AQueuedResultAlreadyCommittedIsRemovedWithoutASecondRow) {
    // A crash after the commit and before the queued file was removed.
    ResultsDatabase database(backend.Target());
    const InspectionRow row = RowWithBlemishes(4);
    QString error;
    ASSERT_EQ(database.Save(row, error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    const QString pending = QDir(backend.Folder()).filePath("results-pending");
    QDir().mkpath(pending);
    QFile file(QDir(pending).filePath("20261214T083000250-000000-" + row.id + ".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(InspectionRowJson(row));
    file.close();

    ResultsDelivery delivery(database, pending, 0);
    // SendPending counts the file as delivered because the database already has that id, then
    // removes it; the counts show no second row and no extra blemishes.
    const DeliveryReport report = delivery.SendPending();
    EXPECT_EQ(report.delivered, 1);
    EXPECT_EQ(report.pending, 0);
    QSqlDatabase reader = backend.Reader();
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"), 1);
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM blemishes"), 4);
}

INSTANTIATE_TEST_SUITE_P(Both, ResultsDatabaseTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The listener subscribes on its own connection after creating the schema, so the channel exists
// before the save.
TEST(PostgresResultsTest, ASaveNotifiesTheChannelWithItsId) {
    DatabaseBackend backend(Backend::Postgres);
    QSqlDatabase listener = backend.Reader();
    ASSERT_EQ(EnsureResultsSchema(listener), "");
    QStringList heard;
    QObject::connect(listener.driver(), &QSqlDriver::notification,
                     [&](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
                         if (name == kResultsChannel) heard << payload.toString();
                     });
    ASSERT_TRUE(listener.driver()->subscribeToNotification(kResultsChannel));

    ResultsDatabase database(backend.Target());
    const InspectionRow row = RowWithBlemishes(1);
    QString error;
    ASSERT_EQ(database.Save(row, error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    // The repeated Save gives AlreadyThere and must not notify again.
    EXPECT_EQ(database.Save(row, error), ResultsDatabase::SaveOutcome::AlreadyThere);
    // Waits up to about two seconds for the first notification, then another 100 ms so a second
    // one would also arrive before the check.
    for (int i = 0; i < 100 && heard.isEmpty(); ++i) QTest::qWait(20);
    QTest::qWait(100);
    EXPECT_EQ(heard, QStringList{row.id});  // once: the resend sent nothing
}

TEST(PostgresResultsTest, ThePasswordComesFromThePasswordFileOrFromMemory) {
    DatabaseBackend backend(Backend::Postgres);
    // The station user owns the results database, so it can create the schema itself.
    ASSERT_EQ(backend.Server()->Sql("CREATE USER station PASSWORD 'lens-line'; "
                                    "GRANT ALL ON DATABASE results TO station; ALTER DATABASE results OWNER TO station"),
              "");
    QString error;
    const DatabaseTarget target = *ParseDatabaseTarget(backend.Server()->Url("results", "station"), "/", error);
    const QByteArray oldPassFile = qgetenv("PGPASSFILE");
    QTemporaryDir home;
    const QString passFile = home.filePath("pgpass");
    // PGPASSFILE names a file that does not exist yet, so the first connection has no password.
    qputenv("PGPASSFILE", passFile.toLocal8Bit());  // none there yet

    {
        ResultsDatabase database(target);
        // Without a password the save fails and is flagged as a password refusal, which is what
        // lets a caller prompt.
        EXPECT_EQ(database.Save(RowWithBlemishes(1), error), ResultsDatabase::SaveOutcome::Failed);
        EXPECT_TRUE(database.PasswordRefused()) << error.toStdString();
        // A password given in memory holds for later saves through this object.
        database.SetPassword("lens-line");  // the window's prompt
        EXPECT_EQ(database.Save(RowWithBlemishes(1), error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
    }
    QFile file(passFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A password-file line of host, any port, database, user and password, with owner-only
    // permissions; libpq ignores a password file that others can read.
    file.write((backend.Server()->SocketFolder() + ":*:results:station:lens-line\n").toUtf8());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();
    {
        // A new object with no password in memory connects through the file and reports no
        // refusal.
        ResultsDatabase database(target);
        EXPECT_EQ(database.Save(RowWithBlemishes(1), error), ResultsDatabase::SaveOutcome::Saved) << error.toStdString();
        EXPECT_FALSE(database.PasswordRefused());
    }
    // Restores PGPASSFILE so later tests see the environment they started with.
    if (oldPassFile.isNull()) qunsetenv("PGPASSFILE");
    else qputenv("PGPASSFILE", oldPassFile);
}

TEST(PostgresResultsTest, TheWindowAsksForAMissingPasswordOnceAndKeepsItForTheSession) {
    DatabaseBackend backend(Backend::Postgres);
    ASSERT_EQ(backend.Server()->Sql("CREATE USER station PASSWORD 'lens-line'; ALTER DATABASE results OWNER TO station"),
              "");
    QTemporaryDir home;
    const QByteArray oldPassFile = qgetenv("PGPASSFILE");
    // The password file path points at nothing, so the station's first save is refused.
    qputenv("PGPASSFILE", home.filePath("none").toLocal8Bit());
    RecordingDialogs dialogs;
    // The recorded dialogs answer one password prompt; any further prompt or error is recorded for
    // the checks below.
    dialogs.passwordAnswers = {QString("lens-line")};
    StationDatabase station(nullptr);
    // No pause between retries, so the retry after the prompt happens inside Deliver.
    station.SetRetryPauseMs(0);
    RecordSettings records;
    records.folder = backend.Folder();
    records.database = backend.Server()->Url("results", "station");
    station.Use(records);
    station.Deliver(RowWithBlemishes(2));
    station.Deliver(RowWithBlemishes(1));
    // Two deliveries but one prompt: the answer is kept for the second save.
    EXPECT_EQ(dialogs.passwordLabels.size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    // Nothing is left queued, and both rows are in the table.
    EXPECT_EQ(station.Pending(), 0);
    QSqlDatabase reader = backend.Reader();
    EXPECT_EQ(Scalar(reader, "SELECT count(*) FROM inspections"), 2);
    if (oldPassFile.isNull()) qunsetenv("PGPASSFILE");
    else qputenv("PGPASSFILE", oldPassFile);
}

}  // namespace
