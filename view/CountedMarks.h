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

// Makes `marked`, the frame as the detector painted it, the picture `unmarked` (the same
// frame before it was painted) again with only the marks of the counted blemishes of
// `blemishes`, byte for byte as the detector painted them. A blemish's marks are the
// 8-connected region of its mark colour inside its bounding box with its area; should its
// marks not be found so (a pixel of the picture itself in the mark colour touching them),
// every pixel of its colour in its bounding box is kept, so that no counted mark is lost.
void KeepOnlyCountedMarks(BitmapView marked, ConstBitmapView unmarked, const std::vector<Blemish>& blemishes);

}  // namespace vistrel
