#include "CountedMarks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "BlemishDetector.h"

namespace vistrel {

namespace {

std::uint32_t PixelValue(const std::uint8_t* pixel) {
    std::uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

// Which blemish a region of marks is: its colour and bounding box (two 8-connected
// regions of one colour never share a bounding box: each would have to cross the other).
using RegionKey = std::tuple<bool, int, int, int, int>;  // light, left, top, width, height

}  // namespace

const char* MarkPaintingName(MarkPainting painting) { return painting == MarkPainting::Counted ? "counted" : "all"; }

void ClearUncountedMarks(BitmapView marked, ConstBitmapView unmarked, const std::vector<Blemish>& blemishes) {
    if (marked.empty() || unmarked.width != marked.width || unmarked.height != marked.height) return;
    std::map<RegionKey, long> uncounted;  // the area of each blemish that does not count
    for (const Blemish& b : blemishes)
        if (!b.counted) uncounted.emplace(RegionKey{b.light, b.left, b.top, b.width, b.height}, b.area);
    if (uncounted.empty()) return;

    const std::uint32_t darkMark = PixelValue(kMarkBytes);
    const std::uint32_t lightMark = PixelValue(kLightMarkBytes);
    const int width = marked.width, height = marked.height;
    std::vector<std::uint8_t> seen(std::size_t(width) * std::size_t(height), 0);
    std::vector<std::pair<int, int>> region, pending;
    for (int y0 = 0; y0 < height; ++y0)
        for (int x0 = 0; x0 < width; ++x0) {
            const std::uint32_t colour = PixelValue(marked.pixel(x0, y0));
            if ((colour != darkMark && colour != lightMark) || seen[std::size_t(y0) * width + x0]) continue;
            // The region of this colour around (x0, y0), by a fill over its 8 neighbours.
            region.clear();
            pending.assign(1, {x0, y0});
            seen[std::size_t(y0) * width + x0] = 1;
            int left = x0, right = x0, top = y0, bottom = y0;
            while (!pending.empty()) {
                const auto [x, y] = pending.back();
                pending.pop_back();
                region.emplace_back(x, y);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
                    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                        std::uint8_t& s = seen[std::size_t(ny) * width + nx];
                        if (s || PixelValue(marked.pixel(nx, ny)) != colour) continue;
                        s = 1;
                        pending.emplace_back(nx, ny);
                    }
            }
            const auto found = uncounted.find(
                RegionKey{colour == lightMark, left, top, right - left + 1, bottom - top + 1});
            if (found == uncounted.end() || found->second != long(region.size())) continue;
            for (const auto& [x, y] : region) std::memcpy(marked.pixel(x, y), unmarked.pixel(x, y), kBytesPerPixel);
        }
}

}  // namespace vistrel
