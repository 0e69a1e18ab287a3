// The report's JSON entries and CSV rows.
#include <gtest/gtest.h>

#include "InspectionReport.h"

using namespace vistrel;

namespace {

// One failing result with a counted centre blemish and many-decimal values, so the tests can see
// numbers rounded to two places: 200.123456 is written 200.12 and 93.3333 is written 93.33.
InspectionResult Failed() {
    InspectionResult r;
    r.width = 640, r.height = 480, r.marked = 7;
    r.zone = ZoneCircle{320.25, 240, 200.123456};
    r.level = {180.456, 0.0, 93.3333};
    Blemish b;
    b.x = 10.333333, b.y = 20.5, b.left = 9, b.top = 20, b.width = 3, b.height = 1, b.area = 3;
    b.contrastMax = 9, b.contrastMean = 6.666666, b.region = BlemishRegion::Centre, b.counted = true;
    r.blemishes = {b};
    r.counted = 1;
    r.verdict = Verdict::Fail;
    r.reasons = {"1 blemish in the centre, at most 0 allowed"};
    return r;
}

TEST(Report, PictureEntryHasTheFieldsInOrder) {
    const ReportJson json = PictureJson("dir/a.png", Failed());
    std::vector<std::string> keys;
    // items() is walked in order, so the expected list pins the order in which the entry writes
    // its keys.
    for (auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "width", "height", "marked", "zone", "level", "blemishes",
                                              "counted", "verdict", "reasons", "notes"}));
    EXPECT_EQ(json["zone"]["radius"], 200.12);
    EXPECT_EQ(json["level"]["shading_percent"], 93.33);
    const ReportJson& b = json["blemishes"][0];
    // Fields that Failed leaves unset are still written, at 0.0 or dark, and 6.666666 becomes
    // 6.67.
    EXPECT_EQ(b.dump(), R"({"x":10.33,"y":20.5,"left":9,"top":20,"width":3,"height":1,"area":3,)"
                        R"("contrast_max":9,"contrast_mean":6.67,"background":0.0,"contrast":0.0,"depth_percent":0.0,)"
                        R"("clearance":0.0,"polarity":"dark","region":"centre","counted":true})");
    // A zero percentage stays 0.0, a floating value, not the integer 0.
    EXPECT_EQ(json["level"].dump(), R"({"mean":180.46,"clipped_percent":0.0,"shading_percent":93.33,"noise":0.0})");
    EXPECT_EQ(json["verdict"], "fail");
}

TEST(Report, UnreadablePictureAndNoZone) {
    InspectionResult error;
    error.verdict = Verdict::Error;
    error.error = "Loading bitmap failed (x.png).";
    // An unread picture's entry keeps only file, verdict, reasons and error; size, zone, level and
    // blemishes are left out.
    EXPECT_EQ(PictureJson("x.png", error).dump(),
              R"({"file":"x.png","verdict":"error","reasons":[],"error":"Loading bitmap failed (x.png)."})");
    InspectionResult plain = Failed();
    plain.zone.reset();
    plain.level.shadingPercent.reset();
    // Without a zone the entry writes null for it and for the shading, and its notes then hold one
    // entry.
    plain.zoneNotFound = true;
    const ReportJson json = PictureJson("a.png", plain);
    EXPECT_TRUE(json["zone"].is_null());
    EXPECT_TRUE(json["level"]["shading_percent"].is_null());
    EXPECT_EQ(json["notes"].size(), 1u);
}

TEST(Report, CsvRowsQuoteWhatNeedsIt) {
    // The noise column came last, after the columns a caller adds.
    EXPECT_EQ(CsvHeader(), "file,width,height,marked,counted,largest_area,verdict,reasons,noise\r\n");
    EXPECT_EQ(CsvHeader({"time"}), "file,width,height,marked,counted,largest_area,verdict,reasons,time,noise\r\n");
    InspectionResult r = Failed();
    r.reasons.push_back("largest blemish 3 px, at most 2 px allowed");
    // A field holding a comma or quote is wrapped in quotes with its quotes doubled, reasons are
    // joined by a semicolon and space, and each row ends with CRLF.
    EXPECT_EQ(CsvRow("odd, \"name\".png", r),
              "\"odd, \"\"name\"\".png\",640,480,7,1,3,fail,\"1 blemish in the centre, at most 0 allowed; "
                  "largest blemish 3 px, at most 2 px allowed\",0\r\n");
    InspectionResult error;
    error.verdict = Verdict::Error;
    error.error = "Cannot open file";
    // An error row leaves the numeric columns empty and writes the error text in the reasons
    // column.
    EXPECT_EQ(CsvRow("b.png", error, {"2026-12-12T10:00:00+01:00"}),
              "b.png,,,,,,error,Cannot open file,2026-12-12T10:00:00+01:00,\r\n");
}

TEST(Report, CsvCellsThatASpreadsheetWouldRunAsFormulasAreWrittenAsText) {
    InspectionResult error;
    error.verdict = Verdict::Error;
    error.error = "e";
    // A leading =, +, -, @, tab or carriage return gets an apostrophe; a cell that also holds a
    // quote or carriage return is then quoted as well.
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"LENS-0042", "LENS-0042"},  // a sign inside is no formula
        {"", ""},
    };
    for (auto [field, written] : cases) {
        SCOPED_TRACE(field);
        // (The noise column comes last, empty for a picture that was not read.)
        EXPECT_EQ(CsvRow("a.png", error, {field}), std::string("a.png,,,,,,error,e,") + written + ",\r\n");
    }
}

TEST(Report, SummaryCountsEachVerdict) {
    ReportSummary s;
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::Fail, Verdict::Invalid, Verdict::Error}) s.Add(v);
    // Default settings write the zone as mode off and max_area as null.
    const ReportJson doc = ReportDocument("1.2", SettingsJson(251, 2, InspectionSettings{}), ReportJson::array(), s);
    // pictures counts every Add, here 5.
    EXPECT_EQ(doc["summary"].dump(), R"({"pictures":5,"pass":1,"fail":2,"invalid":1,"error":1})");
    EXPECT_EQ(doc["settings"]["zone"].dump(), R"({"mode":"off"})");
    EXPECT_TRUE(doc["settings"]["max_area"].is_null());
    // Readers tell the report's versions apart by its first member.
    EXPECT_EQ(doc.begin().key(), "format");
    EXPECT_EQ(doc["format"], 2);
    EXPECT_EQ(std::next(doc.begin()).key(), "program");
}

}  // namespace
