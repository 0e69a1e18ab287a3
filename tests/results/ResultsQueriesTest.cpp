#include "ResultsQueries.h"

#include <QSet>
#include <cmath>

#include "ResultsRows.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

using ResultsQueriesTest = ResultsDatabaseFixture;

ResultsFilter BySerial(const QString& text) {
    ResultsFilter filter;
    filter.serialText = text;
    return filter;
}

TEST_F(ResultsQueriesTest, TheDatabaseBinsBlemishesIntoTheSameCellsAsTheMap) {
    // Cell edges, the circle, fx = 1 and values that only just miss an edge.
    const double edges[] = {-1.0, -0.9, -0.8999999, -0.1, 0.0, 0.1, 0.5, std::sqrt(0.5), 0.9, 0.9999999, 1.0};
    std::vector<ReportBlemish> blemishes;
    for (double fx : edges)
        for (double fy : edges) blemishes.push_back({0, 0, fx, fy, 1});
    blemishes.push_back({0, 0, 1.0000001, 0, 1});  // outside the square: in neither
    Add(Result("a", "2026-12-01T10:00:00", "S1", "op", "1", "fail", blemishes));
    for (int cells : {4, 20, 7}) {
        BlemishMap expected(cells);
        for (const ReportBlemish& b : blemishes) expected.Add(b.fx, b.fy);
        QString error;
        const BlemishMap fromDatabase = BlemishMapOf(db, {}, cells, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(fromDatabase.Total(), long(blemishes.size()) - 1);
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column)
                EXPECT_EQ(fromDatabase.Count(column, row), expected.Count(column, row))
                    << cells << " cells, cell " << column << "," << row;
    }
}

TEST_F(ResultsQueriesTest, TheDatabasesTalliesGiveTheSameYieldAsTheResultsThemselves) {
    const std::vector<ReportInspection> results = {
        Result("a", "2026-12-01T23:50:00", "S1", "op", "1", "pass"),
        Result("b", "2026-12-02T00:05:00", "S1", "op", "2", "fail"),
        Result("c", "2026-12-02T00:14:59", "S2", "op", "3", "invalid"),
        Result("d", "2026-12-02T00:15:00", "S2", "op", "4", "pass"),
        Result("e", "2026-12-02T09:00:00", "S1", "op", "5", "error"),
        Result("f", "2026-12-03T09:00:00", "S2", "op", "6", "pass"),
    };
    for (const ReportInspection& r : results) Add(r);
    for (YieldBucket bucket : {YieldBucket::Hour, YieldBucket::Day}) {
        std::vector<VerdictTally> direct;
        for (const ReportInspection& r : results) direct.push_back({r.savedUtc, r.station, r.verdict, 1});
        const YieldSeries expected = MakeYieldSeries(direct, bucket);
        const YieldSeries fromDatabase = MakeYieldSeries(VerdictTallies(db, {}), bucket);
        ASSERT_EQ(fromDatabase.starts, expected.starts);
        for (std::size_t i = 0; i < expected.starts.size(); ++i) {
            EXPECT_EQ(fromDatabase.overall[i].pass, expected.overall[i].pass);
            EXPECT_EQ(fromDatabase.overall[i].Judged(), expected.overall[i].Judged());
            EXPECT_EQ(fromDatabase.overall[i].error, expected.overall[i].error);
            EXPECT_EQ(fromDatabase.stations.at("S2")[i].Total(), expected.stations.at("S2")[i].Total());
        }
    }
}

TEST_F(ResultsQueriesTest, PagesRunNewestFirstWithoutLosingOrRepeatingRowsOfTheSameTime) {
    // 700 results, ten to a second: pages end inside groups of equal times.
    ASSERT_TRUE(db.transaction());
    for (int i = 0; i < 700; ++i) {
        ReportInspection r = Result(QString("id%1").arg(i, 4, 10, QChar('0')), "2026-12-01T10:00:00", "S1", "op",
                                    QString::number(i), i % 3 ? "pass" : "fail");
        r.savedUtc += (i / 10) * 1000;
        Add(r);
    }
    ASSERT_TRUE(db.commit());
    ResultsFilter passing;
    passing.verdict = "pass";
    std::vector<ReportInspection> all;
    std::optional<PageKey> after;
    for (;;) {
        std::vector<ReportInspection> page = InspectionPage(db, passing, after, 64);
        if (page.empty()) break;
        after = PageKey{page.back().savedUtc, page.back().id};
        all.insert(all.end(), page.begin(), page.end());
    }
    ASSERT_EQ(long(all.size()), CountInspections(db, passing));
    EXPECT_EQ(all.size(), 466u);
    QSet<QString> ids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        ids.insert(all[i].id);
        EXPECT_EQ(all[i].verdict, "pass");
        if (i > 0) {
            EXPECT_TRUE(all[i - 1].savedUtc > all[i].savedUtc ||
                        (all[i - 1].savedUtc == all[i].savedUtc && all[i - 1].id > all[i].id));
        }
    }
    EXPECT_EQ(ids.size(), 466);
}

TEST_F(ResultsQueriesTest, ASerialSearchTakesLikesOwnCharactersLiterally) {
    Add(Result("a", "2026-12-01T10:00:00", "S1", "op", "AB_1%", "pass"));
    Add(Result("b", "2026-12-01T10:01:00", "S1", "op", "ABx1y", "pass"));
    Add(Result("c", "2026-12-01T10:02:00", "S1", "op", "ab\\1", "pass"));
    EXPECT_EQ(CountInspections(db, BySerial("b_1%")), 1);
    EXPECT_EQ(CountInspections(db, BySerial("b_")), 1);
    EXPECT_EQ(CountInspections(db, BySerial("AB")), 3);
    EXPECT_EQ(CountInspections(db, BySerial("b\\1")), 1);
}

}  // namespace
