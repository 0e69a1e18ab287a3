#include "YieldSeries.h"

#include <algorithm>

namespace vistrel {

void VerdictCounts::Add(const QString& verdict, long count) {
    if (verdict == QLatin1String("pass")) pass += count;
    else if (verdict == QLatin1String("fail")) fail += count;
    else if (verdict == QLatin1String("invalid")) invalid += count;
    else error += count;
}

void VerdictCounts::Add(const VerdictCounts& other) {
    pass += other.pass;
    fail += other.fail;
    invalid += other.invalid;
    error += other.error;
}

std::optional<double> VerdictCounts::Yield() const {
    if (Judged() == 0) return std::nullopt;
    return double(pass) / double(Judged());
}

QDateTime BucketStart(qint64 utcMs, YieldBucket bucket, const QTimeZone& zone) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, zone);
    if (bucket == YieldBucket::Day) return local.date().startOfDay(zone);
    // The hour as the clock shows it; an hour the clock shows twice (when summer time
    // ends) is two buckets, each starting on the whole hour of its own offset.
    const qint64 offsetMs = qint64(local.offsetFromUtc()) * 1000;
    const qint64 hourMs = 3'600'000;
    qint64 localMs = utcMs + offsetMs;
    localMs -= ((localMs % hourMs) + hourMs) % hourMs;
    return QDateTime::fromMSecsSinceEpoch(localMs - offsetMs, zone);
}

YieldSeries MakeYieldSeries(const std::vector<VerdictTally>& tallies, YieldBucket bucket, const QTimeZone& zone,
                            int maxBuckets) {
    YieldSeries series;
    series.bucket = bucket;
    if (tallies.empty()) return series;
    qint64 first = tallies.front().utcMs, last = first;
    for (const VerdictTally& t : tallies) {
        first = std::min(first, t.utcMs);
        last = std::max(last, t.utcMs);
    }
    // Walk back from the newest bucket, at most maxBuckets.
    std::vector<QDateTime> starts{BucketStart(last, bucket, zone)};
    const QDateTime oldest = BucketStart(first, bucket, zone);
    while (starts.back() > oldest && int(starts.size()) < std::max(1, maxBuckets)) {
        const qint64 before = starts.back().toMSecsSinceEpoch() - 1;
        starts.push_back(BucketStart(before, bucket, zone));
    }
    std::reverse(starts.begin(), starts.end());
    std::vector<qint64> startMs;
    for (const QDateTime& s : starts) startMs.push_back(s.toMSecsSinceEpoch());

    series.starts = starts;
    series.overall.assign(starts.size(), {});
    for (const VerdictTally& t : tallies) {
        const auto after = std::upper_bound(startMs.begin(), startMs.end(), t.utcMs);
        if (after == startMs.begin()) continue;  // older than the buckets kept
        const std::size_t i = std::size_t(after - startMs.begin() - 1);
        series.overall[i].Add(t.verdict, t.count);
        auto& station = series.stations[t.station];
        if (station.empty()) station.assign(starts.size(), {});
        station[i].Add(t.verdict, t.count);
    }
    return series;
}

}  // namespace vistrel

namespace vistrel {

QColor StationColour(int index) {
    // Distinct hues that read on white and apart from the heat map's reds.
    static const QColor colours[] = {{31, 119, 180}, {44, 160, 44}, {148, 103, 189}, {23, 190, 207},
                                     {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34}};
    return colours[std::size_t(index) % std::size(colours)];
}

}  // namespace vistrel
