#pragma once
// The inspection station's settings beyond the detector's two parameters: the inspection
// itself (zone, criteria, counting, picture check), where and how results are recorded,
// and how the view shows them.

#include <QString>

#include "CountedMarks.h"
#include "InspectionSettings.h"

namespace vistrel {

struct RecordSettings {
    QString folder;              // empty: DefaultResultsFolder()
    QString station;
    QString operatorName;
    bool saveEveryFailure = false;  // save a result each time the verdict turns to FAIL
    QString lastSerial;          // the serial number entered last
    // The results database: empty for results.sqlite in the results folder, another
    // SQLite file, or a postgresql:// URL (DatabaseTarget.h).
    QString database;
};

// How the view shows the inspection.
struct ViewSettings {
    MarkPainting paint = MarkPainting::All;  // every mark of the detector, or the counted blemishes'
};

struct StationSettings {
    InspectionSettings inspection;
    RecordSettings records;
    ViewSettings view;
};

// A "Vistrel" folder in the user's Pictures folder.
QString DefaultResultsFolder();
// The folder results go to under `records`.
QString ResultsFolder(const RecordSettings& records);

}  // namespace vistrel
