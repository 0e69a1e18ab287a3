// The results window on PostgreSQL: the map counted by the server, and a result saved by
// another station appearing through the notification on kResultsChannel (the window does
// not look for changes on PostgreSQL, so only the notification can bring it).
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "InspectionTableModel.h"
#include "ResultsQueries.h"
#include "ResultsRows.h"
#include "ResultsWindow.h"
#include "PostgresServer.h"
#include "ResultsConnection.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class ResultsPostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.Start(), "");
        db = Connect("results-pg");
        ASSERT_TRUE(db.isOpen());
        ASSERT_EQ(EnsureResultsSchema(db), "");
    }
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("results-pg");
    }
    QSqlDatabase Connect(const QString& name) {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", name);
        c.setHostName(server.SocketFolder());
        c.setUserName("postgres");
        c.setDatabaseName("postgres");
        c.open();
        return c;
    }

    PostgresServer server;
    QSqlDatabase db;
};

TEST_F(ResultsPostgresTest, TheServerBinsBlemishesIntoTheSameCellsAsTheMap) {
    const double edges[] = {-1.0, -0.9, -0.8999999, -0.1, 0.0, 0.1, 0.5, std::sqrt(0.5), 0.9, 0.9999999, 1.0};
    std::vector<ReportBlemish> blemishes;
    for (double fx : edges)
        for (double fy : edges) blemishes.push_back({0, 0, fx, fy, 1});
    blemishes.push_back({0, 0, -1.0000001, 0, 1});
    ASSERT_EQ(AddInspection(db, Result("a", "2026-12-01T10:00:00", "S1", "op", "1", "fail", blemishes)), "");
    for (int cells : {4, 20, 7}) {
        BlemishMap expected(cells);
        for (const ReportBlemish& b : blemishes) expected.Add(b.fx, b.fy);
        QString error;
        ResultsFilter station;  // joined to the inspections, as a filtered window does
        station.station = "S1";
        const BlemishMap fromServer = BlemishMapOf(db, station, cells, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(fromServer.Total(), expected.Total());
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column)
                EXPECT_EQ(fromServer.Count(column, row), expected.Count(column, row)) << cells << ": " << column << "," << row;
    }
}

// The window reads the database the station's Database setting names: here the line's.
TEST_F(ResultsPostgresTest, TheStationsDatabaseSettingOpensTheLinesDatabase) {
    ASSERT_EQ(AddInspection(db, Result("a", "2026-12-01T10:00:00", "S1", "op", "L-1", "pass")), "");
    QString error;
    {
        QSqlDatabase view = OpenStationResultsDatabase("/nonexistent/results", server.Url(), error);
        ASSERT_TRUE(view.isOpen()) << error.toStdString();
        QSqlQuery count("SELECT count(*) FROM inspections", view);
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(kResultsViewConnection);
    EXPECT_FALSE(OpenStationResultsDatabase("/x", "postgresql://u:secret@host/db", error).isOpen());
    EXPECT_TRUE(error.contains("password")) << error.toStdString();
}

// A password the station was given at its prompt this session opens the window's
// connection too; without it and without a password file the server refuses.
TEST_F(ResultsPostgresTest, TheWindowTakesThePasswordTheStationWasGiven) {
    ASSERT_EQ(server.Sql("CREATE USER station PASSWORD 'lens-line'"), "");
    const QByteArray oldPassFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    QString error;
    EXPECT_FALSE(OpenStationResultsDatabase("/x", server.Url("postgres", "station"), error).isOpen());
    EXPECT_FALSE(error.isEmpty());
    {
        QSqlDatabase view = OpenStationResultsDatabase("/x", server.Url("postgres", "station"), error, "lens-line");
        EXPECT_TRUE(view.isOpen()) << error.toStdString();
    }
    QSqlDatabase::removeDatabase(kResultsViewConnection);
    if (oldPassFile.isNull()) qunsetenv("PGPASSFILE");
    else qputenv("PGPASSFILE", oldPassFile);
}

TEST_F(ResultsPostgresTest, AResultSavedByAnotherStationAppearsThroughItsNotification) {
    ASSERT_EQ(AddInspection(db, Result("a", "2026-12-01T10:00:00", "S1", "op", "L-1", "pass")), "");
    ResultsWindow window(db);
    ASSERT_EQ(window.LastError(), "");
    ASSERT_EQ(window.Table().TotalRows(), 1);
    {
        QSqlDatabase other = Connect("other-station");
        ASSERT_TRUE(other.isOpen());
        ASSERT_TRUE(other.transaction());
        ASSERT_EQ(AddInspection(other, Result("b", "2026-12-01T11:00:00", "S2", "op", "L-2", "fail")), "");
        QSqlQuery notify(other);
        ASSERT_TRUE(notify.exec(QString("SELECT pg_notify('%1', 'b')").arg(kResultsChannel)));
        ASSERT_TRUE(other.commit());
        other.close();
    }
    QSqlDatabase::removeDatabase("other-station");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Table().TotalRows() == 2; }, 10000));
    ASSERT_GT(window.Table().rowCount(), 0);
    EXPECT_EQ(window.Table().Row(0).id, "b");
    // A filter works the same on the server: the serial's part in any case.
    window.findChild<QLineEdit*>("ResultsSerial")->setText("l-2");
    window.Refresh();
    EXPECT_EQ(window.Table().TotalRows(), 1);
}

}  // namespace
