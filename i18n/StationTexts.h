#pragma once
// Texts of the inspection settings dialog, the serial number prompt, the station's
// messages and the inspection profiles, in the three languages of the caption tables.

#include <QString>

namespace vistrel {

enum class StationText {
    DialogTitle,
    ZoneGroup,
    ZoneOff,
    ZoneAuto,
    ZoneCircle,
    Margin,
    CentreX,
    CentreY,
    Radius,
    CentreRegion,
    CriteriaGroup,
    MinArea,
    MaxCentre,
    MaxOuter,
    MaxArea,
    CheckGroup,
    LevelMin,
    LevelMax,
    MaxClipped,
    RecordsGroup,
    ResultsFolder,
    Browse,
    Station,
    Operator,
    SaveEveryFailure,
    SaveResultTitle,
    SerialPrompt,
    AutoSaveStoppedDiskLow,  // %1 the results folder, %2 the margin in MiB
    CountingGroup,
    MinContrastAuto,
    MinContrast,
    MinDepth,
    Polarity,
    PolarityDark,
    PolarityLight,
    PolarityBoth,
    ViewGroup,
    Paint,
    PaintAll,
    PaintCounted,
    LoadProfileTitle,
    SaveProfileTitle,
    ProfileFilter,
    AllFilesFilter,
    ProfileNotLoaded,
    ProfileNotSaved,
    SlidersHeld,
    // The results database.
    Database,
    DatabaseHint,
    DatabaseAway,      // %1 the database, %2 the reason, %3 the folder results wait in
    DatabaseBack,      // %1 the database
    DatabaseNotKept,   // %1 why a result is not in it (refused, or could not be kept)
    DatabasePasswordTitle,
    DatabasePasswordPrompt,  // %1 the database
    Count
};

QString StationTextOf(StationText text, int language);

}  // namespace vistrel
