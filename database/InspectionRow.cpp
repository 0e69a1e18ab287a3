/*
 * Builds an InspectionRow from a detector result plus what the station knows about it, and
 * converts rows to and from JSON. MakeInspectionRow copies the scalar fields, keeps only the
 * counted blemishes and numbers them. InspectionRowJson writes every field under a snake_case key,
 * and InspectionRowFromJson reads the same keys back, requiring four of them and defaulting the
 * rest. Optional doubles travel as JSON null and 64-bit integers as decimal text, so the reader
 * must use the same helper for a field as the writer.
 */
#include "InspectionRow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace vistrel {

namespace {

QJsonValue Optional(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// Only a JSON number gives a value. Null, a missing key or any other type gives nothing, as for a
// row without a zone.
std::optional<double> OptionalOf(const QJsonValue& value) {
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Integers beyond 2^53 do not survive a JSON number: they travel as text.
QJsonValue Integer(qint64 value) { return QString::number(value); }
// A value that is not a string, such as a missing key, reads as 0, and so does text that is not a
// number.
qint64 IntegerOf(const QJsonValue& value) { return value.toString().toLongLong(); }

}  // namespace

QString NewResultId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

InspectionRow MakeInspectionRow(const InspectionResult& result, const InspectionFacts& facts) {
    InspectionRow row;
    row.id = facts.id.isEmpty() ? NewResultId() : facts.id;
    // Converting to a fixed offset equal to the time's own offset keeps the same instant and wall
    // clock, but makes the ISO text end in that offset, such as "+02:00".
    row.savedAt = facts.time.toOffsetFromUtc(facts.time.offsetFromUtc()).toString(Qt::ISODate);
    row.savedUtc = facts.time.toMSecsSinceEpoch();
    row.station = facts.station;
    row.operatorName = facts.operatorName;
    row.serial = facts.serial;
    row.source = facts.source;
    row.verdict = QString::fromUtf8(VerdictName(result.verdict));
    row.counted = result.counted;
    row.largest = LargestCountedArea(result);
    row.noise = result.level.noise;
    row.width = result.width;
    row.height = result.height;
    // Without a zone, the three zone fields stay empty and are written as JSON null.
    if (result.zone) {
        row.zoneCx = result.zone->cx;
        row.zoneCy = result.zone->cy;
        row.zoneRadius = result.zone->radius;
    }
    row.programVersion = facts.programVersion;
    row.settings = facts.settingsJson;
    row.picturePath = facts.picturePath;
    row.recordPath = facts.recordPath;
    for (const Blemish& b : result.blemishes) {
        // Uncounted blemishes are left out, and n is the index among the counted ones only:
        // counted, uncounted, counted gives n 0 and 1, in the result's own order.
        if (!b.counted) continue;
        BlemishRow blemish;
        blemish.n = int(row.blemishes.size());
        blemish.x = b.x;
        blemish.y = b.y;
        std::tie(blemish.fx, blemish.fy) = FractionsInZone(b, result);
        blemish.area = b.area;
        blemish.contrast = b.contrast;
        blemish.depthPercent = b.depthPercent;
        blemish.region = QString::fromUtf8(RegionName(b.region));
        blemish.polarity = b.light ? "light" : "dark";
        row.blemishes.push_back(blemish);
    }
    return row;
}

QByteArray InspectionRowJson(const InspectionRow& row) {
    QJsonArray blemishes;
    for (const BlemishRow& b : row.blemishes)
        blemishes.append(QJsonObject{{"n", b.n}, {"x", b.x}, {"y", b.y}, {"fx", b.fx}, {"fy", b.fy},
                                     {"area", Integer(b.area)}, {"contrast", b.contrast},
                                     {"depth_percent", b.depthPercent}, {"region", b.region},
                                     {"polarity", b.polarity}});
    const QJsonObject object{
        {"id", row.id}, {"saved_at", row.savedAt}, {"saved_utc", Integer(row.savedUtc)},
        {"station", row.station}, {"operator", row.operatorName}, {"serial", row.serial},
        {"source", row.source}, {"verdict", row.verdict}, {"counted", row.counted},
        {"largest", Integer(row.largest)}, {"noise", row.noise}, {"width", row.width}, {"height", row.height},
        {"zone_cx", Optional(row.zoneCx)}, {"zone_cy", Optional(row.zoneCy)},
        {"zone_radius", Optional(row.zoneRadius)}, {"program_version", row.programVersion},
        {"settings", row.settings}, {"picture_path", row.picturePath}, {"record_path", row.recordPath},
        {"blemishes", blemishes}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<InspectionRow> InspectionRowFromJson(const QByteArray& json, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (!document.isObject()) {
        // A syntax error reports the parser's message. Valid JSON that is not an object, such as
        // an array, reports "not a JSON object".
        error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    // Only these four keys are required. Any other missing key reads as an empty string, 0 or no
    // value.
    for (const char* key : {"id", "saved_at", "verdict", "blemishes"}) {
        if (!o.contains(QLatin1String(key))) {
            error = QStringLiteral("no \"%1\"").arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    InspectionRow row;
    row.id = o["id"].toString();
    // An id that is not text also ends up empty here, because toString gives an empty string for
    // other types.
    if (row.id.isEmpty()) {
        error = QStringLiteral("an empty id");
        return std::nullopt;
    }
    row.savedAt = o["saved_at"].toString();
    row.savedUtc = IntegerOf(o["saved_utc"]);
    row.station = o["station"].toString();
    row.operatorName = o["operator"].toString();
    row.serial = o["serial"].toString();
    row.source = o["source"].toString();
    row.verdict = o["verdict"].toString();
    row.counted = o["counted"].toInt();
    row.largest = IntegerOf(o["largest"]);
    row.noise = o["noise"].toDouble();
    row.width = o["width"].toInt();
    row.height = o["height"].toInt();
    row.zoneCx = OptionalOf(o["zone_cx"]);
    row.zoneCy = OptionalOf(o["zone_cy"]);
    row.zoneRadius = OptionalOf(o["zone_radius"]);
    row.programVersion = o["program_version"].toString();
    row.settings = o["settings"].toString();
    row.picturePath = o["picture_path"].toString();
    row.recordPath = o["record_path"].toString();
    // An entry that is not an object yields a blemish with every field at its default.
    for (const QJsonValue& value : o["blemishes"].toArray()) {
        const QJsonObject b = value.toObject();
        row.blemishes.push_back({b["n"].toInt(), b["x"].toDouble(), b["y"].toDouble(), b["fx"].toDouble(),
                                 b["fy"].toDouble(), IntegerOf(b["area"]), b["contrast"].toDouble(),
                                 b["depth_percent"].toDouble(), b["region"].toString(), b["polarity"].toString()});
    }
    return row;
}

}  // namespace vistrel
