#pragma once
// One saved result as the results database holds it: the inspections row and its counted
// blemish rows (ResultsSchema.h documents the columns), made from the detector's result
// and what the station knows about it, and written to and read from JSON for the queue
// of results waiting for the database (PendingResults.h).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "InspectionResult.h"

namespace vistrel {

struct BlemishRow {
    int n = 0;
    double x = 0, y = 0;
    double fx = 0, fy = 0;
    qint64 area = 0;
    double contrast = 0;
    double depthPercent = 0;
    QString region;
    QString polarity;

    bool operator==(const BlemishRow&) const = default;
};

struct InspectionRow {
    QString id;
    QString savedAt;
    qint64 savedUtc = 0;
    QString station, operatorName, serial, source;
    QString verdict;
    int counted = 0;
    qint64 largest = 0;
    double noise = 0;
    int width = 0, height = 0;
    std::optional<double> zoneCx, zoneCy, zoneRadius;
    QString programVersion;
    QString settings;
    QString picturePath, recordPath;
    std::vector<BlemishRow> blemishes;

    bool operator==(const InspectionRow&) const = default;
};

// What the station knows about a result beyond the detector's measurement.
struct InspectionFacts {
    QString id;            // empty: a new unique id is made
    QDateTime time;        // local time; kept with its offset
    QString station, operatorName, serial;
    QString source;        // the picture file, or the camera's name and format
    QString programVersion;
    QString settingsJson;  // the inspection settings as JSON
    QString picturePath, recordPath;
};

// A new unique id for a result (a UUID without braces).
QString NewResultId();

// The row of `result`: its counted blemishes numbered from 0 in the report's order
// (largest first), their centroids also as fractions of the zone or the picture.
InspectionRow MakeInspectionRow(const InspectionResult& result, const InspectionFacts& facts);

QByteArray InspectionRowJson(const InspectionRow& row);
// The row written by InspectionRowJson, or nothing (and `error`) for anything else.
std::optional<InspectionRow> InspectionRowFromJson(const QByteArray& json, QString& error);

}  // namespace vistrel
