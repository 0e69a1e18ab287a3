#include "ResultsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "BlemishMapWidget.h"
#include "CaptionTables.h"
#include "InspectionOverlay.h"
#include "InspectionTableModel.h"
#include "ResultPictureWindow.h"
#include "ResultsRows.h"
#include "ResultsTexts.h"
#include "YieldChartWidget.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class ResultsWindowTest : public ResultsDatabaseFixture {
protected:
    void SetUp() override {
        ResultsDatabaseFixture::SetUp();
        Add(Result("a", "2026-12-01T08:00:00", "S1", "ann", "LX-100", "pass"));
        Add(Result("b", "2026-12-01T09:00:00", "S1", "bob", "LX-101", "fail", {{250, 100, 0.36, -0.36, 20}}));
        Add(Result("c", "2026-12-01T10:00:00", "S2", "ann", "LY-200", "invalid"));
        Add(Result("d", "2026-12-02T08:00:00", "S2", "bob", "ly-201", "fail", {{100, 200, -0.7, 0.36, 5}, {200, 150, 0, 0, 3}}));
        Add(Result("e", "2026-12-02T09:00:00", "", "", "", "error"));
    }
    QStringList Ids(ResultsWindow& window) {
        QStringList ids;
        for (int row = 0; row < window.Table().rowCount(); ++row) ids << window.Table().Row(row).id;
        return ids;
    }
};

struct FilterCase {
    const char* what;
    std::function<void(ResultsWindow&)> set;
    QStringList ids;  // newest first
    long blemishes;   // in the map
};

TEST_F(ResultsWindowTest, EachFilterNarrowsTheTableTheChartAndTheMap) {
    auto combo = [](const char* name, const QString& data) {
        return [name, data](ResultsWindow& w) {
            auto* c = w.findChild<QComboBox*>(name);
            c->setCurrentIndex(c->findData(data));
        };
    };
    const std::vector<FilterCase> cases = {
        {"no filter", [](ResultsWindow&) {}, {"e", "d", "c", "b", "a"}, 3},
        {"station S2", combo("ResultsStation", "S2"), {"d", "c"}, 2},
        {"the results without a station", combo("ResultsStation", ""), {"e"}, 0},
        {"operator bob", combo("ResultsOperator", "bob"), {"d", "b"}, 3},
        {"failing ones", combo("ResultsVerdict", "fail"), {"d", "b"}, 3},
        {"serial text in any case", [](ResultsWindow& w) { w.findChild<QLineEdit*>("ResultsSerial")->setText("lY-2"); },
         {"d", "c"}, 2},
        {"a serial nobody has", [](ResultsWindow& w) { w.findChild<QLineEdit*>("ResultsSerial")->setText("zz"); }, {}, 0},
        {"from 09:00 on the first to 08:00 on the second, inclusive",
         [](ResultsWindow& w) {
             w.findChild<QDateTimeEdit*>("ResultsFrom")->setDateTime(QDateTime::fromString("2026-12-01T09:00:00", Qt::ISODate));
             w.findChild<QDateTimeEdit*>("ResultsTo")->setDateTime(QDateTime::fromString("2026-12-02T08:00:00", Qt::ISODate));
             w.findChild<QCheckBox*>("ResultsFromCheck")->setChecked(true);
             w.findChild<QCheckBox*>("ResultsToCheck")->setChecked(true);
         },
         {"d", "c", "b"}, 3},
    };
    for (const FilterCase& c : cases) {
        ResultsWindow window(db);
        c.set(window);
        window.Refresh();
        EXPECT_EQ(window.LastError(), "") << c.what;
        EXPECT_EQ(Ids(window), c.ids) << c.what;
        EXPECT_EQ(window.Table().TotalRows(), c.ids.size()) << c.what;
        EXPECT_EQ(window.Map().Map().Total(), c.blemishes) << c.what;
        long charted = 0;
        for (const VerdictCounts& counts : window.Chart().Series().overall) charted += counts.Total();
        EXPECT_EQ(charted, c.ids.size()) << c.what;
    }
}

TEST_F(ResultsWindowTest, TheMapsTooltipGivesTheCountOfTheCellUnderThePointer) {
    ResultsWindow window(db);
    window.resize(900, 600);
    window.show();
    BlemishMapWidget& map = window.Map();
    map.resize(200, 200);
    // (0.36, -0.36) of a 20-cell map is cell (13, 6): its centre at 2 + (13.5, 6.5) x 9.8.
    const QPoint inCell(2 + int(13.5 * 9.8), 2 + int(6.5 * 9.8));
    EXPECT_EQ(map.CellAt(inCell), QPoint(13, 6));
    EXPECT_EQ(map.TipAt(inCell), "1 blemishes");
    EXPECT_EQ(map.TipAt(QPoint(2 + int(0.5 * 9.8), 2 + int(0.5 * 9.8))), "0 blemishes");
}

TEST_F(ResultsWindowTest, ACsvExportReadsBackFieldForFieldWithCommasQuotesAndLineBreaks) {
    Add(Result("f", "2026-12-03T08:00:00", "Line, \"North\"", "li\nmei", "SN \"7\", a\r\nb", "pass"));
    Add(Result("g", "2026-12-03T09:00:00", QString::fromUtf8("站 2"), "op", "=HYPERLINK(\"http://x\")", "pass"));
    ResultsWindow window(db);
    auto* verdict = window.findChild<QComboBox*>("ResultsVerdict");
    verdict->setCurrentIndex(verdict->findData("pass"));
    window.Refresh();
    const QString path = dir.filePath("out.csv");
    ASSERT_EQ(window.ExportCsv(path), "");
    // Read back by Python's csv module, which knows nothing of our writer.
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                             "print(json.dumps(rows))",
                             path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 4);  // header, g, f, a
    const QJsonArray header = rows[0].toArray();
    ASSERT_EQ(header[2].toString(), "station");
    EXPECT_EQ(rows[1].toArray()[0].toString(), "g");
    EXPECT_EQ(rows[1].toArray()[2].toString(), QString::fromUtf8("站 2"));
    // A serial a spreadsheet would run as a formula is kept as text.
    EXPECT_EQ(rows[1].toArray()[4].toString(), "'=HYPERLINK(\"http://x\")");
    const QJsonArray f = rows[2].toArray();
    EXPECT_EQ(f[0].toString(), "f");
    EXPECT_EQ(f[2].toString(), "Line, \"North\"");
    EXPECT_EQ(f[3].toString(), "li\nmei");
    EXPECT_EQ(f[4].toString(), "SN \"7\", a\r\nb");
    EXPECT_EQ(f[6].toString(), "pass");
    EXPECT_EQ(rows[3].toArray()[0].toString(), "a");
}

TEST_F(ResultsWindowTest, NeitherExportWritesOverTheDatabase) {
    ResultsWindow window(db);
    const QByteArray before = [&] {
        QFile file(db.databaseName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_NE(window.ExportCsv(db.databaseName()), "");
    EXPECT_NE(window.ExportReport(db.databaseName()), "");
    QFile file(db.databaseName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(ResultsWindowTest, TheReportHasThePicturesThatAreThereAndSaysWhichAreNot) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(150, 150, 150));
    const QString saved = dir.filePath("b.png");
    ASSERT_TRUE(picture.save(saved));
    QSqlQuery(db).exec(QString("UPDATE inspections SET picture_path = '%1' WHERE id = 'b'").arg(saved));
    QSqlQuery(db).exec(QString("UPDATE inspections SET picture_path = '%1' WHERE id = 'd'").arg(dir.filePath("gone.png")));
    ResultsWindow window(db);
    const QString path = dir.filePath("report.html");
    ASSERT_EQ(window.ExportReport(path), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_EQ(html.count("data:image/jpeg;base64,"), 1);
    EXPECT_EQ(html.count("no picture"), 4);
    EXPECT_EQ(html.count(kReportRingColour.name()), 1);  // b's ring; d's picture is gone, so are its rings
    EXPECT_TRUE(html.contains("<th>Inspections</th><td>5</td>"));
    // Failing ones first: b and d before c (invalid), e (error) and a (pass).
    EXPECT_LT(html.indexOf("LX-101"), html.indexOf("LY-200"));
    EXPECT_LT(html.indexOf("ly-201"), html.indexOf("LY-200"));
    EXPECT_LT(html.indexOf("LY-200"), html.indexOf("LX-100"));
}

TEST_F(ResultsWindowTest, AResultSavedElsewhereAppearsByItself) {
    ResultsWindow window(db);
    ASSERT_EQ(window.Table().TotalRows(), 5);
    {
        // Another connection, as another station's.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-station");
        other.setDatabaseName(db.databaseName());
        ASSERT_TRUE(other.open());
        ASSERT_EQ(AddInspection(other, Result("z", "2026-12-05T08:00:00", "S3", "cy", "NEW-1", "fail")), "");
        other.close();
    }
    QSqlDatabase::removeDatabase("other-station");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Table().TotalRows() == 6; }, 5000));
    ASSERT_GT(window.Table().rowCount(), 0);
    EXPECT_EQ(window.Table().Row(0).id, "z");
    // The new station is offered in the filter.
    EXPECT_GE(window.findChild<QComboBox*>("ResultsStation")->findData("S3"), 1);
}

TEST_F(ResultsWindowTest, WritesInItsParentWindowsLanguageAndFollowsItsSwitch) {
    QWidget main;
    SetLanguageIdx(&main, kLanguageChineseTaiwan);
    auto* window = new ResultsWindow(db, &main);
    EXPECT_EQ(window->windowTitle(), ResultsTextOf(ResultsText::WindowTitle, kLanguageChineseTaiwan));
    EXPECT_EQ(window->Table().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("時間"));
    SetLanguageIdx(&main, kLanguageChineseChina);
    EXPECT_EQ(window->findChild<QPushButton*>("ResultsExportCsv")->text(), QString::fromUtf8("导出 CSV..."));
    SetLanguageIdx(&main, kLanguageEnglishUS);
    EXPECT_EQ(window->windowTitle(), "Results");
}

TEST_F(ResultsWindowTest, ADoubleClickedResultShowsItsPictureWithARingOnEachCountedBlemish) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    const QString saved = dir.filePath("d.png");
    ASSERT_TRUE(picture.save(saved));
    QSqlQuery(db).exec(QString("UPDATE inspections SET picture_path = '%1' WHERE id = 'd'").arg(saved));
    ResultsWindow window(db);
    window.Refresh();
    ASSERT_EQ(window.Table().Row(0).id, "e");
    ASSERT_EQ(window.Table().Row(1).id, "d");
    QWidget* viewer = window.OpenPicture(1);
    ASSERT_NE(viewer, nullptr);
    viewer->resize(400, 300);  // the picture at scale 1
    const QImage shot = viewer->grab().toImage();
    // The rings of the blemishes at (100, 200) and (200, 150): the ring colour within
    // kMinRingDiameter / 2 of each, none near an empty place.
    auto ringNear = [&](QPoint centre) {
        for (int y = -8; y <= 8; ++y)
            for (int x = -8; x <= 8; ++x)
                if (shot.pixelColor(centre + QPoint(x, y)) == kRingColour) return true;
        return false;
    };
    EXPECT_TRUE(ringNear({100, 200}));
    EXPECT_TRUE(ringNear({200, 150}));
    EXPECT_FALSE(ringNear({300, 250}));
    viewer->close();
}

}  // namespace
