/*
 * Builds the report as one HTML string and returns it UTF-8 encoded. The string holds the inline
 * style, the summary table, the yield chart and blemish map from ReportSvg, then one figure per
 * picture from a sorted copy of the pictures. Captions come from the results text table in
 * `language`. Every piece of caption or content text is HTML-escaped before it joins the markup.
 */
#include "HtmlReport.h"

#include "ReportSvg.h"
#include "ResultsTexts.h"

namespace vistrel {

namespace {

// Escapes the caption, so T's result can go straight into markup; captions with placeholders use
// ResultsTextOf and escape after .arg, so the substituted value is escaped too.
QString T(ResultsText text, int language) { return ResultsTextOf(text, language).toHtmlEscaped(); }

// fromMSecsSinceEpoch gives local time, so the stored UTC milliseconds show in the clock of the
// machine that builds the report.
QString TimeText(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(utcMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Any verdict other than the three known words, the empty one included, shows the Error caption.
QString VerdictWord(const QString& verdict, int language) {
    if (verdict == QLatin1String("pass")) return T(ResultsText::Pass, language);
    if (verdict == QLatin1String("fail")) return T(ResultsText::Fail, language);
    if (verdict == QLatin1String("invalid")) return T(ResultsText::Invalid, language);
    return T(ResultsText::Error, language);
}

// The four names returned match the .badge rules in kStyle; mapping every unknown verdict to
// "error" keeps the raw verdict text out of the class attribute.
QString VerdictClass(const QString& verdict) {
    if (verdict == QLatin1String("pass") || verdict == QLatin1String("fail") || verdict == QLatin1String("invalid"))
        return verdict;
    return QStringLiteral("error");
}

// Inlined into the head so the file needs no stylesheet of its own.
const char* const kStyle = R"(
body { font-family: sans-serif; margin: 16px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px 0; }
h2 { font-size: 16px; margin: 18px 0 8px 0; }
.made, .note { color: #666; font-size: 12px; }
table.summary { border-collapse: collapse; }
table.summary th { text-align: left; padding: 2px 12px 2px 0; font-weight: normal; color: #555; }
table.summary td { padding: 2px 12px 2px 0; }
.charts { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; width: 320px; border: 1px solid #ccc; background: #fafafa; }
figure svg { display: block; }
figcaption { font-size: 12px; padding: 4px 6px; line-height: 1.4; word-break: break-all; }
.badge { display: inline-block; padding: 1px 6px; border-radius: 3px; font-weight: bold; }
.badge.pass { background: #00963c; color: #fff; }
.badge.fail { background: #c81e1e; color: #fff; }
.badge.invalid { background: #eba000; color: #000; }
.badge.error { background: #555; color: #fff; }
)";

}  // namespace

QByteArray HtmlReport(const ReportContent& content, int language) {
    // An empty title falls back to the caption table's report title.
    const QString title = content.title.isEmpty() ? ResultsTextOf(ResultsText::ReportTitle, language) : content.title;
    QString html;
    html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
    html += "<meta name=\"viewport\" content=\"width=device-width\">";
    html += "<title>" + title.toHtmlEscaped() + "</title><style>" + QString::fromLatin1(kStyle) + "</style></head>\n<body>\n";
    html += "<h1>" + title.toHtmlEscaped() + "</h1>\n";
    html += "<p class=\"made\">" +
            ResultsTextOf(ResultsText::ReportMade, language)
                .arg(content.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .toHtmlEscaped() +
            "</p>\n";

    // The summary.
    const VerdictCounts& c = content.counts;
    html += "<h2>" + T(ResultsText::Summary, language) + "</h2>\n<table class=\"summary\">";
    // Appends name and value unchanged, so callers pass only escaped captions or numbers.
    auto row = [&](const QString& name, const QString& value) {
        html += "<tr><th>" + name + "</th><td>" + value + "</td></tr>";
    };
    row(T(ResultsText::Inspections, language), QString::number(c.Total()));
    row(T(ResultsText::Pass, language), QString::number(c.pass));
    row(T(ResultsText::Fail, language), QString::number(c.fail));
    row(T(ResultsText::Invalid, language), QString::number(c.invalid));
    row(T(ResultsText::Error, language), QString::number(c.error));
    const std::optional<double> yield = c.Yield();
    // Yield is a fraction: 0.9375 gives "93.8 %"; when Yield gives no value the cell shows "-".
    row(T(ResultsText::Yield, language), yield ? QString::number(*yield * 100, 'f', 1) + " %" : QStringLiteral("-"));
    // With no inspections, firstUtc and lastUtc are not shown at all.
    if (c.Total() > 0)
        row(T(ResultsText::TimeRange, language), TimeText(content.firstUtc) + " &ndash; " + TimeText(content.lastUtc));
    QStringList stations;
    // An empty station name becomes "-" so it still takes a visible place in the list.
    for (const QString& s : content.stations) stations << (s.isEmpty() ? QStringLiteral("-") : s.toHtmlEscaped());
    row(T(ResultsText::Stations, language), stations.join(", "));
    html += "</table>\n<p class=\"note\">" + T(ResultsText::YieldRule, language) + "</p>\n";

    // The yield chart and the blemish map.
    html += "<div class=\"charts\">\n<div><h2>" + T(ResultsText::YieldChartTitle, language) + " (" +
            T(content.yield.bucket == YieldBucket::Hour ? ResultsText::PerHour : ResultsText::PerDay, language) +
            ")</h2>\n" + YieldChartSvg(content.yield, 640, 300, language) + "</div>\n";
    // The note counts Total(), the blemishes inside the grid; those counted in Outside() are left
    // out of it.
    html += "<div><h2>" + T(ResultsText::MapTitle, language) + "</h2>\n" + BlemishMapSvg(content.map, 300, language) +
            "<p class=\"note\">" + ResultsTextOf(ResultsText::MapNote, language).arg(content.map.Total()).toHtmlEscaped() +
            "</p></div>\n</div>\n";

    // The pictures, failing ones first.
    std::vector<ReportPicture> pictures = content.pictures;
    // Sorts a copy, since content is const.
    SortFailingFirst(pictures);
    html += "<h2>" + T(ResultsText::Pictures, language) + "</h2>\n<div class=\"pictures\">\n";
    for (const ReportPicture& p : pictures) {
        const ReportInspection& r = p.inspection;
        html += "<figure class=\"" + VerdictClass(r.verdict) + "\">" + ThumbnailSvg(p, language) + "<figcaption>";
        html += "<span class=\"badge " + VerdictClass(r.verdict) + "\">" + VerdictWord(r.verdict, language) + "</span> ";
        html += ResultsTextOf(ResultsText::MapCellTip, language).arg(r.counted).toHtmlEscaped();
        // The largest blemish is shown only when at least one blemish was counted.
        if (r.counted > 0) html += ", " + T(ResultsText::Largest, language) + " " + QString::number(r.largest);
        html += "<br>";
        if (!r.serial.isEmpty()) html += T(ResultsText::Serial, language) + " " + r.serial.toHtmlEscaped() + "<br>";
        // A savedUtc of 0 leaves the time out.
        if (r.savedUtc != 0) html += TimeText(r.savedUtc);
        if (!r.station.isEmpty()) html += " &middot; " + r.station.toHtmlEscaped();
        if (!r.operatorName.isEmpty()) html += " &middot; " + r.operatorName.toHtmlEscaped();
        // The source always ends the caption on its own line.
        html += "<br>" + r.source.toHtmlEscaped();
        html += "</figcaption></figure>\n";
    }
    html += "</div>\n";
    // The note appears only when some pictures did not fit into the report.
    if (content.picturesLeftOut > 0)
        html += "<p class=\"note\">" +
                ResultsTextOf(ResultsText::PicturesLeftOut, language).arg(content.picturesLeftOut).toHtmlEscaped() +
                "</p>\n";
    html += "</body></html>\n";
    // UTF-8 matches the charset declared in the head's meta tag.
    return html.toUtf8();
}

}  // namespace vistrel
