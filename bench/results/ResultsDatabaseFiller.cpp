/*
 * Fills a results database with made-up inspections and their counted blemishes. Everything is
 * drawn from one seeded generator, so the same plan and seed give the same rows apart from the
 * timestamps, which end at the current time. FillResultsDatabase makes the schema first. It then
 * inserts every row through two prepared statements inside one transaction, writing each
 * inspection before the blemish rows that refer to it by id. A failed insert rolls the whole
 * transaction back and returns the error with the counts reached so far.
 */
#include "ResultsDatabaseFiller.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <random>

#include "ResultsSchema.h"

namespace vistrel {

FillResult FillResultsDatabase(QSqlDatabase& db, const FillPlan& plan) {
    FillResult result;
    if (const QString error = EnsureResultsSchema(db); !error.isEmpty()) {
        result.error = error;
        return result;
    }
    // Every value comes from this generator in a fixed order of draws per inspection, so adding or
    // moving a draw changes every later row.
    std::mt19937_64 random(plan.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QSqlQuery begin(db);
    // Lets SQLite skip waiting for the disk on each write on this connection, which speeds the
    // bulk insert.
    begin.exec("PRAGMA synchronous = OFF");
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    QSqlQuery inspection(db), blemish(db);
    inspection.prepare(
        "INSERT INTO inspections (id, saved_at, saved_utc, station, operator, serial, source, verdict, counted, largest,"
        " noise, width, height, zone_cx, zone_cy, zone_radius, program_version, settings, picture_path, record_path)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    blemish.prepare(
        "INSERT INTO blemishes (inspection_id, n, x, y, fx, fy, area, contrast, depth_percent, region, polarity)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    // The time spanned, in milliseconds: 14 days give 1,209,600,000.
    const qint64 span = qint64(plan.days) * 86'400'000;
    // Failing lenses carry most blemishes: passing ones a few in the outer region, the
    // rest spread over the failing ones.
    const double failShare = 0.20, passShare = 0.75, invalidShare = 0.04;
    const double passMean = 5.0;
    // Sets the failing mean so the expected total meets plan.blemishes. With the defaults, passing
    // lenses take 5 × 0.75 × 100,000 = 375,000, leaving 1,625,000 over 20,000 failing ones, 81.25
    // each. It is at least 1 when passing lenses use up the whole budget.
    const double failMean = std::max(1.0, (double(plan.blemishes) - passMean * passShare * double(plan.inspections)) /
                                              (failShare * double(plan.inspections)));
    const double cx = 1296, cy = 972, radius = 900;
    for (long i = 0; i < plan.inspections; ++i) {
        // Spreads the inspections evenly and in order over the span, the first at its start and
        // the last just before now.
        const qint64 utc = end - span + qint64(double(span) * double(i) / double(plan.inspections));
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc);
        const double pick = unit(random);
        // The remaining 1 % of draws become errors.
        const QString verdict = pick < passShare                              ? "pass"
                                : pick < passShare + failShare                ? "fail"
                                : pick < passShare + failShare + invalidShare ? "invalid"
                                                                              : "error";
        int counted = 0;
        // Passing lenses get 0 to 10 (the int of u × 11), averaging passMean. Failing ones get 1
        // to 162 with the defaults (1 + the int of u × 161.5), averaging about failMean. Invalid
        // and error ones get none.
        if (verdict == "pass") counted = int(unit(random) * (2 * passMean + 1));
        else if (verdict == "fail") counted = 1 + int(unit(random) * (2 * failMean - 1));
        // The index padded to eight digits, then eight hex digits of a random draw; for fewer than
        // 100,000,000 inspections the ids are unique and sort in insertion order.
        const QString id = QString("%1-%2").arg(i, 8, 10, QChar('0')).arg(quint32(random()), 8, 16, QChar('0'));
        const int station = int(i % plan.stations);
        long largest = 0;
        std::vector<long> areas(static_cast<std::size_t>(counted));
        for (long& a : areas) {
            // Cubing the draw skews areas toward the small end of 1 to 400; a draw of 0.5 gives
            // 51.
            a = 1 + long(std::pow(unit(random), 3) * 400);
            largest = std::max(largest, a);
        }
        // Largest first, so blemish n = 0 carries the area stored as largest.
        std::sort(areas.rbegin(), areas.rend());
        inspection.addBindValue(id);
        // Values are bound by position in the INSERT's column order, so a new column needs its
        // value at the same place here.
        inspection.addBindValue(local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate));
        inspection.addBindValue(QVariant::fromValue<qint64>(utc));
        inspection.addBindValue(QString("Line-%1").arg(station + 1));
        // The operator changes every 997 inspections, cycling through plan.operators.
        inspection.addBindValue(QString("op%1").arg(int((i / 997) % plan.operators) + 1));
        // Serials run from L0100000 at i = 0.
        inspection.addBindValue(QString("L%1").arg(i + 100000, 7, 10, QChar('0')));
        inspection.addBindValue(QString("Camera %1 (2592x1944 MJPG)").arg(station + 1));
        inspection.addBindValue(verdict);
        inspection.addBindValue(counted);
        inspection.addBindValue(QVariant::fromValue<qint64>(largest));
        inspection.addBindValue(1.2 + unit(random));
        inspection.addBindValue(2592);
        inspection.addBindValue(1944);
        inspection.addBindValue(cx);
        inspection.addBindValue(cy);
        inspection.addBindValue(radius);
        inspection.addBindValue(QString("20.21.11.30"));
        inspection.addBindValue(QString("{}"));
        inspection.addBindValue(QString(""));
        inspection.addBindValue(QString(""));
        if (!inspection.exec()) {
            result.error = inspection.lastError().text();
            db.rollback();
            return result;
        }
        ++result.inspections;
        for (int n = 0; n < counted; ++n) {
            // Most anywhere in the circle, a third in a dirty spot of one station's optics.
            double fx, fy;
            // Draws repeat until they fall in the unit circle, which is scaled to radius below.
            // The cluster around (0.45, -0.35) lies wholly inside it, so only the spread draws are
            // ever rejected.
            do {
                if (station == 0 && unit(random) < 0.33) {
                    fx = 0.45 + 0.15 * (unit(random) - 0.5);
                    fy = -0.35 + 0.15 * (unit(random) - 0.5);
                } else {
                    fx = 2 * unit(random) - 1;
                    fy = 2 * unit(random) - 1;
                }
            } while (fx * fx + fy * fy > 1);
            // Within half the radius counts as the centre region.
            const bool centre = fx * fx + fy * fy < 0.25;
            blemish.addBindValue(id);
            blemish.addBindValue(n);
            blemish.addBindValue(cx + fx * radius);
            blemish.addBindValue(cy + fy * radius);
            blemish.addBindValue(fx);
            blemish.addBindValue(fy);
            blemish.addBindValue(QVariant::fromValue<qint64>(areas[std::size_t(n)]));
            blemish.addBindValue(8 + 20 * unit(random));
            blemish.addBindValue(4 + 10 * unit(random));
            blemish.addBindValue(QString(centre ? "centre" : "outer"));
            blemish.addBindValue(QString("dark"));
            if (!blemish.exec()) {
                result.error = blemish.lastError().text();
                db.rollback();
                return result;
            }
            ++result.blemishes;
        }
    }
    // A failed commit keeps the counts but returns the error.
    if (!db.commit()) result.error = db.lastError().text();
    return result;
}

}  // namespace vistrel
