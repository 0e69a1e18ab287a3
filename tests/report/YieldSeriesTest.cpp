#include "YieldSeries.h"

#include <gtest/gtest.h>

using namespace vistrel;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

qint64 Utc(const char* isoWithOffset) { return QDateTime::fromString(isoWithOffset, Qt::ISODate).toMSecsSinceEpoch(); }

TEST(VerdictCounts, InvalidCountsAgainstTheYieldAndErrorsAreLeftOut) {
    VerdictCounts c;
    c.Add("pass", 3);
    c.Add("fail");
    c.Add("invalid");
    c.Add("error", 5);
    c.Add("something else");  // an error
    EXPECT_EQ(c.Judged(), 5);
    EXPECT_EQ(c.Total(), 11);
    ASSERT_TRUE(c.Yield());
    EXPECT_DOUBLE_EQ(*c.Yield(), 0.6);
    VerdictCounts errorsOnly;
    errorsOnly.Add("error");
    EXPECT_FALSE(errorsOnly.Yield());
}

TEST(YieldSeries, DaysBreakAtLocalMidnightNotAtUtcMidnight) {
    ASSERT_TRUE(kBerlin.isValid());
    // 23:30 on the 10th and 00:30 on the 11th Berlin time are 21:30 and 22:30 UTC of the
    // same UTC day, yet two local days; 00:30 and 23:30 on the 11th are one.
    const std::vector<VerdictTally> tallies = {
        {Utc("2026-06-10T23:30:00+02:00"), "A", "pass", 1},
        {Utc("2026-06-11T00:30:00+02:00"), "A", "fail", 1},
        {Utc("2026-06-11T23:30:00+02:00"), "B", "pass", 2},
    };
    const YieldSeries s = MakeYieldSeries(tallies, YieldBucket::Day, kBerlin);
    ASSERT_EQ(s.starts.size(), 2u);
    EXPECT_EQ(s.starts[0], QDateTime(QDate(2026, 6, 10), QTime(0, 0), kBerlin));
    EXPECT_EQ(s.starts[1], QDateTime(QDate(2026, 6, 11), QTime(0, 0), kBerlin));
    EXPECT_EQ(s.overall[0].pass, 1);
    EXPECT_EQ(s.overall[1].pass, 2);
    EXPECT_EQ(s.overall[1].fail, 1);
    ASSERT_EQ(s.stations.size(), 2u);
    EXPECT_EQ(s.stations.at("A")[1].fail, 1);
    EXPECT_EQ(s.stations.at("B")[1].pass, 2);
    EXPECT_EQ(s.stations.at("B")[0].Total(), 0);
}

TEST(YieldSeries, HoursFollowTheClockOverTheSpringChangeAndEmptyHoursStay) {
    // 2026-03-29 in Berlin: 02:00 +01:00 becomes 03:00 +02:00; the hour 02:00 does not exist.
    const std::vector<VerdictTally> tallies = {
        {Utc("2026-03-29T00:10:00+01:00"), "A", "pass", 1},
        {Utc("2026-03-29T01:59:59+01:00"), "A", "fail", 1},
        {Utc("2026-03-29T03:00:00+02:00"), "A", "pass", 1},
    };
    const YieldSeries s = MakeYieldSeries(tallies, YieldBucket::Hour, kBerlin);
    ASSERT_EQ(s.starts.size(), 3u);  // 00:00, 01:00, 03:00
    EXPECT_EQ(s.starts[0].time(), QTime(0, 0));
    EXPECT_EQ(s.starts[1].time(), QTime(1, 0));
    EXPECT_EQ(s.starts[2].time(), QTime(3, 0));
    EXPECT_EQ(s.overall[1].fail, 1);
    EXPECT_EQ(s.overall[2].pass, 1);

    // Two results hours apart: the hours between are there, empty.
    const YieldSeries gap = MakeYieldSeries({{Utc("2026-06-10T08:05:00+02:00"), "A", "pass", 1},
                                             {Utc("2026-06-10T11:55:00+02:00"), "A", "pass", 1}},
                                            YieldBucket::Hour, kBerlin);
    ASSERT_EQ(gap.starts.size(), 4u);
    EXPECT_FALSE(gap.overall[1].Yield());
    EXPECT_FALSE(gap.overall[2].Yield());
}

TEST(YieldSeries, TheShortSpringDayIsOneBucketAndNoResultsNoBuckets) {
    const YieldSeries s = MakeYieldSeries({{Utc("2026-03-29T00:30:00+01:00"), "A", "pass", 1},
                                           {Utc("2026-03-29T23:30:00+02:00"), "A", "fail", 1}},
                                          YieldBucket::Day, kBerlin);
    ASSERT_EQ(s.starts.size(), 1u);
    EXPECT_EQ(s.overall[0].Judged(), 2);
    EXPECT_TRUE(MakeYieldSeries({}, YieldBucket::Day, kBerlin).starts.empty());
}

TEST(YieldSeries, KeepsTheNewestBucketsWhenThereAreTooMany) {
    const YieldSeries s = MakeYieldSeries({{Utc("2026-01-01T12:00:00+01:00"), "A", "fail", 1},
                                           {Utc("2026-06-10T12:00:00+02:00"), "A", "pass", 1}},
                                          YieldBucket::Day, kBerlin, 10);
    ASSERT_EQ(s.starts.size(), 10u);
    EXPECT_EQ(s.starts.back().date(), QDate(2026, 6, 10));
    EXPECT_EQ(s.overall.back().pass, 1);
    long all = 0;
    for (const VerdictCounts& c : s.overall) all += c.Total();
    EXPECT_EQ(all, 1);  // the January result lies before the buckets kept
}

}  // namespace
