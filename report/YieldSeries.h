#pragma once
// The yield over time: the share of lenses that passed, per hour or per day of local
// time, for each station and for all of them together.
//
// Yield = pass / (pass + fail + invalid). An invalid picture (too dark, clipped, a camera
// whose settings drifted) was taken of a lens that did not pass and has to be inspected
// again, so it counts against the yield; an error (the picture could not be read or
// inspected at all) says nothing about the lens and is left out of it, though it is
// counted (VerdictCounts::error). A bucket with no judged lens has no yield.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <map>
#include <optional>
#include <vector>

namespace vistrel {

struct VerdictCounts {
    long pass = 0, fail = 0, invalid = 0, error = 0;

    // Adds `count` results of verdict `verdict` ("pass", "fail", "invalid", "error"; any
    // other word counts as an error).
    void Add(const QString& verdict, long count = 1);
    void Add(const VerdictCounts& other);
    long Judged() const { return pass + fail + invalid; }
    long Total() const { return Judged() + error; }
    std::optional<double> Yield() const;  // 0..1
};

enum class YieldBucket { Hour, Day };

// Counted results: `count` results of one station and verdict at an instant (a single
// result, or a database's group of them, ResultsQueries).
struct VerdictTally {
    qint64 utcMs = 0;
    QString station;
    QString verdict;
    long count = 1;
};

struct YieldSeries {
    YieldBucket bucket = YieldBucket::Day;
    std::vector<QDateTime> starts;             // the buckets' starts in local time, oldest first, gaps included
    std::vector<VerdictCounts> overall;        // one per start
    std::map<QString, std::vector<VerdictCounts>> stations;  // by station, one per start
};

// The start of the local hour or day that holds instant `utcMs` in time zone `zone`.
QDateTime BucketStart(qint64 utcMs, YieldBucket bucket, const QTimeZone& zone);

// The series of `tallies`: every bucket from the first result's to the last one's (empty
// ones included, so that the chart's time axis is even), at most `maxBuckets` of them
// (the newest ones; older tallies are left out).
YieldSeries MakeYieldSeries(const std::vector<VerdictTally>& tallies, YieldBucket bucket,
                            const QTimeZone& zone = QTimeZone::systemTimeZone(), int maxBuckets = 2000);

}  // namespace vistrel

#include <QColor>

namespace vistrel {

// The colour of the chart's line for station number `index` (in the order of the
// series' stations); all stations together are drawn in black.
QColor StationColour(int index);

}  // namespace vistrel
