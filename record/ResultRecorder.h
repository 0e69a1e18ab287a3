#pragma once
// Saves an inspection result for the record: the marked frame as PNG, a JSON record (the
// batch inspector's entry for the picture plus who, where, when and from what) and a row
// of results.csv, all in the results folder. The row is the record of truth: written
// last, it says that the save was complete.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <stdexcept>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

struct RecordContext {
    QString serial;
    QString operatorName;
    QString station;
    QString cameraName;    // camera source: its name and format
    QString cameraFormat;
    QString pictureFile;   // file source: the picture's path (empty for a camera)
    QDateTime time;        // local time; written with its offset
    int gaussianBlurIdx = 0;
    int thresholdValue = 0;
    InspectionSettings settings;
};

struct SavedResult {
    QString picturePath;
    QString recordPath;
    // results.csv ended in a row cut short by an earlier save, which was closed before
    // this row was added (CsvAppend::repair); empty otherwise.
    QString repair;
};

// A result that could not be saved; what() names the folder or file and the reason.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the three parts into `folder` (created when missing): the picture and the
// record, each written whole, then the row added to results.csv (AppendCsvRow). The row
// comes last, so a record is complete once its row is there; a picture and record
// without a row are what a save cut off by a crash leaves. When a part fails, the parts
// already written are removed again and results.csv keeps its rows as they were; a
// results.csv that WriteTarget refuses stops the save before anything is written.
// Several stations may save into one folder at the same time. Throws RecordError.
SavedResult SaveResult(const QString& folder, const QImage& frame, const InspectionResult& result,
                       const RecordContext& context);

// The serial number proposed after `last`: its trailing digits counted up with their
// width kept ("LENS-0041" -> "LENS-0042", "A9" -> "A10"); `last` itself when it does not
// end in digits.
QString NextSerial(const QString& last);

}  // namespace vistrel
