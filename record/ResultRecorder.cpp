#include "ResultRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "InspectionReport.h"
#include "LocalFileName.h"
#include "ResultsCsv.h"
#include "WholeFile.h"
#include "WriteTarget.h"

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

// Free names for the picture and the record: "<base>.png", else "<base> (2).png" and so
// on. The picture's name is taken by creating the file, which only one of several
// stations saving into the folder at the same moment can do; the record's name goes
// with it.
SavedResult ClaimNames(const QDir& dir, const QString& base) {
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? base : QString("%1 (%2)").arg(base).arg(n);
        const SavedResult names{dir.filePath(stem + ".png"), dir.filePath(stem + ".json"), QString()};
        if (QFileInfo::exists(names.recordPath) || QFileInfo(names.recordPath).isSymLink()) continue;
        const int fd = ::open(EncodeFileName(names.picturePath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return names;
        }
        if (errno != EEXIST)
            throw RecordError(QString("Cannot write \"%1\". %2")
                                  .arg(names.picturePath, QString::fromLocal8Bit(std::strerror(errno)))
                                  .toStdString());
    }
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
    const QString csvPath = dir.filePath(kCsvName);
    // A results.csv that may not be written stops the save before anything is written.
    if (const WriteTarget csv = CheckWriteTarget(EncodeFileName(csvPath)); !csv.Allowed())
        throw RecordError(QString("Cannot write \"%1\". %2").arg(csvPath, csv.refusal).toStdString());

    QString base = context.time.toString("yyyyMMdd-HHmmss-zzz");
    if (!context.serial.isEmpty()) base += "_" + FileNamePart(context.serial);
    SavedResult saved = ClaimNames(dir, base);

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

    const std::vector<std::string> extra = {"time", "serial", "operator", "station", "source"};
    const QByteArray header = QByteArray::fromStdString(CsvHeader(extra));
    const QByteArray row = QByteArray::fromStdString(
        CsvRow(file, result,
               {time.toStdString(), context.serial.toStdString(), context.operatorName.toStdString(),
                context.station.toStdString(), SourceText(context).toStdString()}));

    // The row last: a record is complete once its row is in results.csv.
    try {
        WritePart(WritePngWhole(saved.picturePath, frame));
        WritePart(WriteFileWhole(
            saved.recordPath,
            QByteArray::fromStdString(record.dump(2, ' ', false, ReportJson::error_handler_t::replace) + "\n")));
        const CsvAppend appended = AppendCsvRow(csvPath, header, row);
        WritePart(appended.error);
        saved.repair = appended.repair;
    } catch (const RecordError&) {
        QFile::remove(saved.picturePath);
        QFile::remove(saved.recordPath);
        throw;
    }
    return saved;
}

}  // namespace vistrel
