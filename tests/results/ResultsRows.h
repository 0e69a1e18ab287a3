#pragma once
// Test data for the results window: inspections with their counted blemishes written
// straight into a results database made by EnsureResultsSchema.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "ReportContent.h"
#include "ResultsSchema.h"

namespace vistrel::testing {

// Writes `r` and its blemishes; returns the driver's error, or empty.
inline QString AddInspection(QSqlDatabase& db, const ReportInspection& r) {
    QSqlQuery q(db);
    q.prepare("INSERT INTO inspections VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(r.savedUtc);
    auto text = [](const QString& s) { return s.isNull() ? QString("") : s; };  // NOT NULL columns
    for (const QVariant& v : QVariantList{
             r.id, local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate), QVariant::fromValue<qint64>(r.savedUtc),
             text(r.station), text(r.operatorName), text(r.serial), text(r.source), r.verdict, r.counted, QVariant::fromValue<qint64>(r.largest), 1.5,
             r.width, r.height, r.zone ? QVariant(r.zone->cx) : QVariant(QMetaType(QMetaType::Double)),
             r.zone ? QVariant(r.zone->cy) : QVariant(QMetaType(QMetaType::Double)),
             r.zone ? QVariant(r.zone->radius) : QVariant(QMetaType(QMetaType::Double)), "test", "{}", text(r.picturePath), ""})
        q.addBindValue(v);
    if (!q.exec()) return q.lastError().text();
    int n = 0;
    for (const ReportBlemish& b : r.blemishes) {
        QSqlQuery blemish(db);
        blemish.prepare("INSERT INTO blemishes VALUES (?, ?, ?, ?, ?, ?, ?, 9, 4.5, 'outer', 'dark')");
        for (const QVariant& v : QVariantList{r.id, n++, b.x, b.y, b.fx, b.fy, QVariant::fromValue<qint64>(b.area)})
            blemish.addBindValue(v);
        if (!blemish.exec()) return blemish.lastError().text();
    }
    return {};
}

// A result at local time `when` ("2026-12-01T10:00:00").
inline ReportInspection Result(const QString& id, const char* when, const QString& station, const QString& op,
                               const QString& serial, const QString& verdict, std::vector<ReportBlemish> blemishes = {}) {
    ReportInspection r;
    r.id = id;
    r.savedUtc = QDateTime::fromString(when, Qt::ISODate).toMSecsSinceEpoch();
    r.station = station;
    r.operatorName = op;
    r.serial = serial;
    r.source = id + ".png";
    r.verdict = verdict;
    r.counted = int(blemishes.size());
    for (const ReportBlemish& b : blemishes) r.largest = std::max(r.largest, b.area);
    r.width = 400;
    r.height = 300;
    r.zone = ZoneCircle{200, 150, 140};
    r.blemishes = std::move(blemishes);
    return r;
}

// A fresh SQLite results database in a temporary folder.
class ResultsDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = QSqlDatabase::addDatabase("QSQLITE", "results-test");
        db.setDatabaseName(dir.filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
        ASSERT_EQ(EnsureResultsSchema(db), "");
    }
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("results-test");
    }
    void Add(const ReportInspection& r) { ASSERT_EQ(AddInspection(db, r), "") << r.id.toStdString(); }

    QTemporaryDir dir;
    QSqlDatabase db;
};

}  // namespace vistrel::testing
