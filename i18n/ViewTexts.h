#pragma once
// Texts the detection view draws over the picture (the result badge and the legend of
// the mark colours), in the three languages of the caption tables.

#include <QString>

namespace vistrel {

enum class ViewText {
    Pass,       // badge word of a passing lens
    Fail,       // of a failing one
    Invalid,    // of a picture that cannot be judged
    Blemishes,  // "%1 blemishes, largest %2 px"
    OneBlemish, // "1 blemish, %2 px" (the count is 1)
    DarkerMarks,   // legend of the red marks
    LighterMarks,  // legend of the cyan marks
    Count
};

// The text in language `language` (0 English(US), 1 Chinese(Taiwan), 2 Chinese(China)).
QString ViewTextOf(ViewText text, int language);

}  // namespace vistrel
