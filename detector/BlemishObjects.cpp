#include "BlemishObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace vistrel {

namespace {

// Labels runs that did not come from the detector (made by hand), as one stretch.
void LabelAllRows(MarkMeasurement& m) {
    m.labels.assign(1, ThreadLabels{});
    for (std::size_t y = 0; y < m.rows.size(); ++y) m.labels[0].LabelRow(m.rows, int(y));
    m.regions.Join(m.labels, m.rows);
    m.labelled = true;
}

}  // namespace

std::vector<Blemish> BlemishesOf(const MarkMeasurement& measurement, const InspectionSettings& settings) {
    if (!measurement.labelled) {
        MarkMeasurement labelled = measurement;
        LabelAllRows(labelled);
        return BlemishesOf(labelled, settings);
    }
    auto forEachRegion = [&](auto&& fn) { measurement.regions.ForEachRegion(measurement.labels, fn); };

    // Largest first, equal areas in reading order: a counting sort by area, which keeps
    // the order of equal keys and costs little when a noisy picture has countless specks.
    // One huge region (a flat picture at threshold 0 or below) would make the counting
    // array as long as its area, so a few large regions are sorted by comparison instead.
    long largest = 0;
    std::size_t count = 0;
    forEachRegion([&](const RegionSums& s) { largest = std::max(largest, s.area), ++count; });
    const bool countingSort = std::size_t(largest) <= 8 * count + 65536;
    std::vector<std::uint32_t> slot;
    if (countingSort) {
        slot.assign(std::size_t(largest) + 2, 0);
        forEachRegion([&](const RegionSums& s) { ++slot[std::size_t(largest - s.area) + 1]; });
        for (std::size_t i = 1; i < slot.size(); ++i) slot[i] += slot[i - 1];
    }
    std::vector<Blemish> blemishes(count);
    std::size_t next = 0;
    forEachRegion([&](const RegionSums& s) {
        Blemish& b = blemishes[countingSort ? slot[std::size_t(largest - s.area)]++ : next++];
        b.area = s.area;
        b.x = double(s.twiceSumX) / (2.0 * double(s.area));
        b.y = double(s.twiceSumY) / (2.0 * double(s.area));
        b.left = s.left;
        b.top = s.top;
        b.width = s.right - s.left + 1;
        b.height = s.bottom - s.top + 1;
        b.contrastMax = s.contrastMax;
        b.contrastMean = double(s.contrastSum) / double(s.area);
        if (measurement.zone) {
            const ZoneCircle& zone = *measurement.zone;
            const double distance = std::hypot(b.x - zone.cx, b.y - zone.cy);
            b.region = distance <= settings.centreFraction * zone.radius ? BlemishRegion::Centre
                                                                          : BlemishRegion::Outer;
        }
        b.counted = b.area >= settings.criteria.minArea;
    });
    if (!countingSort)
        std::stable_sort(blemishes.begin(), blemishes.end(),
                         [](const Blemish& a, const Blemish& b) { return a.area > b.area; });
    return blemishes;
}

}  // namespace vistrel
