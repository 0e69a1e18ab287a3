#pragma once
// Texts of the results window and the HTML report, in the three languages of the caption
// tables.

#include <QString>

namespace vistrel {

enum class ResultsText {
    WindowTitle,
    From,
    To,
    Station,
    Operator,
    Verdict,
    Serial,
    All,
    SerialContains,
    PerHour,
    PerDay,
    ExportCsv,
    ExportReport,
    InspectionsShown,     // %1 the number of inspections the filter finds
    Time,
    Counted,
    Largest,
    Source,
    Pass,
    Fail,
    Invalid,
    Error,
    YieldChartTitle,
    MapTitle,
    MapCellTip,           // %1 counted blemishes
    ReportTitle,
    ReportMade,           // %1 when
    Summary,
    Inspections,
    Yield,
    YieldRule,
    TimeRange,
    Stations,
    AllStations,
    MapNote,              // %1 counted blemishes in the map
    Pictures,
    PicturesLeftOut,      // %1 results without a picture in the report
    NoPicture,
    CannotOpenDatabase,   // %1 why
    CannotExport,         // %1 why
    PictureMissing,       // %1 the picture file
    CsvFiles,
    HtmlFiles,
    Count
};

QString ResultsTextOf(ResultsText text, int language);

}  // namespace vistrel
