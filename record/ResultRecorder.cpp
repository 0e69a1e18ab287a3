#include "ResultRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "InspectionReport.h"
#include "WholeFile.h"

namespace vistrel {

namespace {

constexpr const char* kCsvName = "results.csv";

// A serial number as part of a file name: letters, digits, '-', '_' and '.' kept.
QString FileNamePart(const QString& text) {
    QString part;
    for (const QChar c : text) part += (c.isLetterOrNumber() || c == '-' || c == '_' || c == '.') ? c : QChar('_');
    return part.left(64);
}

// A part of the record written whole, or the error that ends the save.
void WritePart(const QString& error) {
    if (!error.isEmpty()) throw RecordError(error.toStdString());
}

QString SourceText(const RecordContext& c) {
    return c.pictureFile.isEmpty() ? c.cameraName + " (" + c.cameraFormat + ")" : c.pictureFile;
}

}  // namespace

QString NextSerial(const QString& last) {
    int digits = 0;
    while (digits < last.size() && last[last.size() - 1 - digits].isDigit() &&
           last[last.size() - 1 - digits].unicode() < 128)
        ++digits;
    if (digits == 0) return last;
    QString number = last.right(digits);
    // Count up by hand: the number may be longer than any integer type.
    int i = number.size() - 1;
    for (; i >= 0; --i) {
        if (number[i] != '9') {
            number[i] = QChar(number[i].unicode() + 1);
            break;
        }
        number[i] = '0';
    }
    if (i < 0) number.prepend('1');
    return last.left(last.size() - digits) + number;
}

SavedResult SaveResult(const QString& folder, const QImage& frame, const InspectionResult& result,
                       const RecordContext& context) {
    if (!QDir().mkpath(folder))
        throw RecordError(QString("Cannot create the results folder \"%1\".").arg(folder).toStdString());
    const QDir dir(folder);
    QString base = context.time.toString("yyyyMMdd-HHmmss-zzz");
    if (!context.serial.isEmpty()) base += "_" + FileNamePart(context.serial);
    QString stem = base;
    for (int n = 2; QFileInfo::exists(dir.filePath(stem + ".png")) || QFileInfo::exists(dir.filePath(stem + ".json"));
         ++n)
        stem = QString("%1 (%2)").arg(base).arg(n);
    SavedResult saved{dir.filePath(stem + ".png"), dir.filePath(stem + ".json")};
    const QString csvPath = dir.filePath(kCsvName);

    // The inspector's entry for the picture: for a picture file its path, for a camera
    // frame the picture saved here.
    const std::string file = (context.pictureFile.isEmpty() ? QFileInfo(saved.picturePath).fileName()
                                                            : context.pictureFile)
                                 .toStdString();
    const QString time = context.time.toOffsetFromUtc(context.time.offsetFromUtc()).toString(Qt::ISODate);
    // The inspector's entry for the picture, after the format that tells records apart.
    ReportJson record = {{"format", kReportFormat}};
    const ReportJson entry = PictureJson(file, result);
    for (const auto& [key, value] : entry.items()) record[key] = value;
    record["serial"] = context.serial.toStdString();
    record["operator"] = context.operatorName.toStdString();
    record["station"] = context.station.toStdString();
    record["time"] = time.toStdString();
    record["source"] = context.pictureFile.isEmpty()
                           ? ReportJson{{"camera", context.cameraName.toStdString()},
                                        {"format", context.cameraFormat.toStdString()}}
                           : ReportJson{{"file", context.pictureFile.toStdString()}};
    record["program"] = "Vistrel";
    record["version"] = VISTREL_VERSION;
    record["parameters"] = SettingsJson(context.gaussianBlurIdx, context.thresholdValue, context.settings);

    QByteArray csv;
    if (QFileInfo::exists(csvPath)) {
        QFile old(csvPath);
        if (!old.open(QIODevice::ReadOnly))
            throw RecordError(QString("Cannot read \"%1\". %2").arg(csvPath, old.errorString()).toStdString());
        csv = old.readAll();
        if (!csv.isEmpty() && !csv.endsWith('\n')) csv += "\r\n";
    }
    const std::vector<std::string> extra = {"time", "serial", "operator", "station", "source"};
    if (csv.isEmpty()) csv = QByteArray::fromStdString(CsvHeader(extra));
    csv += QByteArray::fromStdString(CsvRow(file, result,
                                            {time.toStdString(), context.serial.toStdString(),
                                             context.operatorName.toStdString(), context.station.toStdString(),
                                             SourceText(context).toStdString()}));

    try {
        WritePart(WritePngWhole(saved.picturePath, frame));
        WritePart(WriteFileWhole(
            saved.recordPath,
            QByteArray::fromStdString(record.dump(2, ' ', false, ReportJson::error_handler_t::replace) + "\n")));
        WritePart(WriteFileWhole(csvPath, csv));
    } catch (const RecordError&) {
        QFile::remove(saved.picturePath);
        QFile::remove(saved.recordPath);
        throw;
    }
    return saved;
}

}  // namespace vistrel
