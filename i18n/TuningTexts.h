#pragma once
// Texts of the window's tuning from sample pictures (Inspection / "Tune from samples..."),
// in the three languages of the caption tables.

#include <QString>

namespace vistrel {

enum class TuningText {
    DialogTitle,
    SamplesGroup,
    OkPictures,
    NgPictures,
    ChooseFolder,
    OkFolderTitle,
    NgFolderTitle,
    NoFolder,
    PictureCount,      // %1 the number
    Run,
    Cancel,
    Progress,          // %v done of %m, as QProgressBar formats
    Running,           // %1 OK, %2 NG pictures
    Cancelled,
    SameFolder,        // %1 the picture given as both
    Unreadable,
    TooFewRead,
    Chosen,            // %1 blur, %2 threshold, %3 blemishes, %4 smallest area, %5 the counting rule
    BlemishesDark,
    BlemishesLight,
    BlemishesBoth,
    RuleAuto,          // %1 the clearance line
    RuleContrast,      // %1 gray levels
    RuleDepth,         // %1 percent
    Margin,            // %1 the factor
    NotSeparated,
    FailsAlways,       // %1 the picture
    PassesAlways,      // %1 the picture
    InvalidAlways,     // %1 the picture, %2 the reasons
    ConflictsHeader,
    ConflictPair,      // %1 the OK picture, %2 the NG picture
    MorePairs,         // %1 how many
    Closest,           // %1 right, %2 all
    ColumnPicture,
    ColumnSample,
    ColumnVerdict,
    ColumnCounted,
    ColumnStrength,
    ColumnMargin,
    NearestLine,
    VerdictPass,
    VerdictFail,
    VerdictInvalid,
    UnitClearance,
    UnitGrayLevels,
    UnitDepth,
    ChartCounted,
    ChartLine,         // %1 the unit
    Apply,
    SaveProfile,
    Close,
    WrongOk,           // %1 the picture the closest setting fails
    WrongNg,           // %1 the picture the closest setting passes
    Count
};

QString TuningTextOf(TuningText text, int language);

}  // namespace vistrel
