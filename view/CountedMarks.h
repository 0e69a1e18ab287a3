#pragma once
// What the view paints on a frame: every mark of the detector (the default, the marks
// exactly as the detector paints them), or only the marks of the blemishes that count,
// so that a noisy picture shows the blemishes its verdict rests on.

#include <vector>

#include "Bitmap.h"
#include "InspectionResult.h"

namespace vistrel {

enum class MarkPainting { All, Counted };

// "all", "counted"
const char* MarkPaintingName(MarkPainting painting);

// In `marked`, the frame as the detector painted it, puts the pixels of `unmarked` (the
// same frame before it was painted) back in place of the marks of every blemish in
// `blemishes` that does not count. A blemish's marks are found as the 8-connected region
// of its mark colour with its bounding box and area; marks that match no blemish are left
// as they are (a mark-coloured pixel of the picture itself beside a region, say), so that
// nothing the detector counted is ever cleared.
void ClearUncountedMarks(BitmapView marked, ConstBitmapView unmarked, const std::vector<Blemish>& blemishes);

}  // namespace vistrel
