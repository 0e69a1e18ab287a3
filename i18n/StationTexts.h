#pragma once
// Texts of the inspection settings dialog, the serial number prompt and the inspection
// profiles, in the three languages of the caption tables.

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
    Count
};

QString StationTextOf(StationText text, int language);

}  // namespace vistrel
