#include "CountedMarks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BlemishDetector.h"

namespace vistrel {

namespace {

std::uint32_t PixelValue(const std::uint8_t* pixel) {
    std::uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

struct Point {
    int x, y;
};

// The pixels of the marks of `b` in `marked`: the region of its colour that starts in its
// top row, stays inside its bounding box and has its area. A region that reaches beyond the
// box is another one (two 8-connected regions of one colour never share a bounding box,
// as each would cross the other). Empty when none is.
std::vector<Point> RegionOf(ConstBitmapView marked, const Blemish& b, std::uint32_t colour) {
    const int left = b.left, top = b.top, right = b.left + b.width - 1, bottom = b.top + b.height - 1;
    std::vector<std::uint8_t> seen(std::size_t(b.width) * std::size_t(b.height), 0);
    auto seenAt = [&](int x, int y) -> std::uint8_t& { return seen[std::size_t(y - top) * b.width + (x - left)]; };
    std::vector<Point> region, pending;
    for (int x0 = left; x0 <= right; ++x0) {
        if (seenAt(x0, top) || PixelValue(marked.pixel(x0, top)) != colour) continue;
        region.clear();
        pending.assign(1, {x0, top});
        seenAt(x0, top) = 1;
        bool beyond = false;
        while (!pending.empty()) {
            const Point p = pending.back();
            pending.pop_back();
            region.push_back(p);
            for (int y = std::max(p.y - 1, 0); y <= std::min(p.y + 1, marked.height - 1); ++y)
                for (int x = std::max(p.x - 1, 0); x <= std::min(p.x + 1, marked.width - 1); ++x) {
                    if (PixelValue(marked.pixel(x, y)) != colour) continue;
                    if (x < left || x > right || y < top || y > bottom) {
                        beyond = true;
                        continue;
                    }
                    if (seenAt(x, y)) continue;
                    seenAt(x, y) = 1;
                    pending.push_back({x, y});
                }
        }
        if (!beyond && long(region.size()) == b.area) return region;
    }
    return {};
}

}  // namespace

const char* MarkPaintingName(MarkPainting painting) { return painting == MarkPainting::Counted ? "counted" : "all"; }

void KeepOnlyCountedMarks(BitmapView marked, ConstBitmapView unmarked, const std::vector<Blemish>& blemishes) {
    if (marked.empty() || unmarked.width != marked.width || unmarked.height != marked.height) return;
    // The counted marks first, while the frame still holds them: a picture full of noise has
    // thousands of blemishes and only a few count.
    struct Kept {
        Point at;
        std::uint32_t value;
    };
    std::vector<Kept> kept;
    for (const Blemish& b : blemishes) {
        if (!b.counted || b.width <= 0 || b.height <= 0 || b.left < 0 || b.top < 0 ||
            b.left + b.width > marked.width || b.top + b.height > marked.height)
            continue;
        const std::uint32_t colour = PixelValue(b.light ? kLightMarkBytes : kMarkBytes);
        const std::vector<Point> region = RegionOf(marked, b, colour);
        if (!region.empty()) {
            for (const Point& p : region) kept.push_back({p, colour});
            continue;
        }
        for (int y = b.top; y < b.top + b.height; ++y)
            for (int x = b.left; x < b.left + b.width; ++x)
                if (PixelValue(marked.pixel(x, y)) == colour) kept.push_back({{x, y}, colour});
    }
    const std::size_t rowBytes = std::size_t(marked.width) * kBytesPerPixel;
    for (int y = 0; y < marked.height; ++y) std::memcpy(marked.row(y), unmarked.row(y), rowBytes);
    for (const Kept& k : kept) std::memcpy(marked.pixel(k.at.x, k.at.y), &k.value, sizeof k.value);
}

}  // namespace vistrel
