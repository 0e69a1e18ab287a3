/*
 * Tests EnsureResultsSchema on a SQLite file in a temporary directory, opened through the named
 * connection "schema-test". On a fresh file it must create the tables and a single version row,
 * and a second call must leave both rows and version as they were. A version newer than the
 * program's is refused with a reason and nothing is created. The inspections key rejects a second
 * row with the same id.
 */
#include "ResultsSchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

using namespace vistrel;

namespace {

class ResultsSchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = QSqlDatabase::addDatabase("QSQLITE", "schema-test");
        db.setDatabaseName(dir.filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override {
        db.close();
        // The handle must be released before removeDatabase, or Qt reports the connection as still
        // in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("schema-test");
    }
    int Version() {
        QSqlQuery query("SELECT version FROM vistrel_schema", db);
        // -1 when the version table has no row.
        return query.next() ? query.value(0).toInt() : -1;
    }
    QTemporaryDir dir;
    QSqlDatabase db;
};

TEST_F(ResultsSchemaTest, AFreshFileGetsTheTablesAndAVersionAndASecondCallChangesNothing) {
    // An empty string means success; otherwise it carries the reason.
    ASSERT_EQ(EnsureResultsSchema(db), "");
    EXPECT_EQ(Version(), kResultsSchemaVersion);
    QSqlQuery insert(db);
    // The insert gives 20 positional values, so it fails if the table's columns change in number.
    ASSERT_TRUE(insert.exec(
        "INSERT INTO inspections VALUES ('a', '2026-12-14T09:30:00+01:00', 0, 'S1', 'op', 'L-1', 'f.png', 'fail',"
        " 1, 30, 1.5, 640, 480, 320, 240, 200, '1.0', '{}', 'f.png', 'f.json')"));
    ASSERT_TRUE(insert.exec("INSERT INTO blemishes VALUES ('a', 0, 10, 20, -0.5, 0.25, 30, 9, 4.5, 'centre', 'dark')"));

    ASSERT_EQ(EnsureResultsSchema(db), "");
    EXPECT_EQ(Version(), kResultsSchemaVersion);
    QSqlQuery rows("SELECT count(*) FROM inspections", db);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
    // The second call must not add another version row.
    QSqlQuery single("SELECT count(*) FROM vistrel_schema", db);
    ASSERT_TRUE(single.next());
    EXPECT_EQ(single.value(0).toInt(), 1);
}

TEST_F(ResultsSchemaTest, ADatabaseOfANewerProgramIsRefusedAndLeftAsItWas) {
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("CREATE TABLE vistrel_schema (version INTEGER NOT NULL)"));
    ASSERT_TRUE(query.exec(QString("INSERT INTO vistrel_schema VALUES (%1)").arg(kResultsSchemaVersion + 1)));

    const QString why = EnsureResultsSchema(db);
    EXPECT_TRUE(why.contains("newer") || why.contains("version")) << why.toStdString();
    EXPECT_EQ(Version(), kResultsSchemaVersion + 1);
    // No inspections table shows that the refused database was left as it was.
    EXPECT_FALSE(db.tables().contains("inspections"));
}

TEST_F(ResultsSchemaTest, AResendOfTheSameIdIsRefusedByTheKey) {
    ASSERT_EQ(EnsureResultsSchema(db), "");
    const char* row =
        "INSERT INTO inspections VALUES ('same', 't', 0, '', '', '', 'camera', 'pass', 0, 0, 0, 1, 1,"
        " NULL, NULL, NULL, '1.0', '{}', '', '')";
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(row));
    EXPECT_FALSE(query.exec(row));
}

}  // namespace
