#pragma once
// What the results database tests share: a result with blemishes, pictures for the
// inspector, and the checks every test makes on what a database holds.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "InspectionRow.h"

namespace vistrel::testing {

// A result of `blemishes` counted blemishes (and one more not counted) in a zone.
inline InspectionResult ResultWithBlemishes(int blemishes) {
    InspectionResult r;
    r.width = 640;
    r.height = 480;
    r.zone = ZoneCircle{320, 240, 200};
    r.level.noise = 1.25;
    r.verdict = blemishes > 0 ? Verdict::Fail : Verdict::Pass;
    for (int i = 0; i <= blemishes; ++i) {
        Blemish b;
        b.x = 120.5 + 10 * i;
        b.y = 240.5 - 3 * i;
        b.area = 100 - i;
        b.region = i < 2 ? BlemishRegion::Centre : BlemishRegion::Outer;
        b.counted = i < blemishes;
        b.contrast = 9.5 + i;
        b.depthPercent = 4.25;
        b.light = i % 3 == 2;
        r.blemishes.push_back(b);
    }
    r.counted = blemishes;
    return r;
}

inline InspectionRow RowWithBlemishes(int blemishes, const QString& station = "S1") {
    InspectionFacts facts;
    facts.time = QDateTime::fromString("2026-12-14T09:30:00.250+01:00", Qt::ISODateWithMs);
    facts.station = station;
    facts.operatorName = "Lin";
    facts.serial = "LENS-0042";
    facts.source = "/pictures/lens 42.png";
    facts.programVersion = "1.2.3";
    facts.settingsJson = R"({"blur":251})";
    facts.picturePath = "/results/a.png";
    facts.recordPath = "/results/a.json";
    return MakeInspectionRow(ResultWithBlemishes(blemishes), facts);
}

// Light 64x48 pictures with a dark spot, as PNG files "lens-NNN.png" in `folder`.
inline QStringList WritePictures(const QString& folder, int count) {
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QImage picture(64, 48, QImage::Format_Grayscale8);
        picture.fill(200);
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(QPoint(10 + i % 40, 20), 2, 2);
        painter.end();
        files << QDir(folder).filePath(QString("lens-%1.png").arg(i, 3, 10, QChar('0')));
        picture.save(files.back());
    }
    return files;
}

inline qint64 Scalar(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) return -1;
    return query.value(0).toLongLong();
}

// Inspections whose blemish rows are not all there (never expected to be more than 0).
inline qint64 InspectionsMissingBlemishes(QSqlDatabase& db) {
    return Scalar(db,
                  "SELECT count(*) FROM inspections i WHERE i.counted <>"
                  " (SELECT count(*) FROM blemishes b WHERE b.inspection_id = i.id)");
}

// The ids in the order they were committed: SQLite's rowid, PostgreSQL's physical order
// (the table is only ever added to).
inline QStringList IdsInCommitOrder(QSqlDatabase& db) {
    const bool postgres = db.driverName() == "QPSQL";
    QSqlQuery query(postgres ? "SELECT id FROM inspections ORDER BY ctid" : "SELECT id FROM inspections ORDER BY rowid",
                    db);
    QStringList ids;
    while (query.next()) ids << query.value(0).toString();
    return ids;
}

}  // namespace vistrel::testing
