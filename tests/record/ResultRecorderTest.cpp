// Results saved for the record: the picture, the JSON record and results.csv.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <nlohmann/json.hpp>

#include "DetectorParameters.h"
#include "Inspection.h"
#include "PictureLoader.h"
#include "ResultRecorder.h"

using namespace vistrel;

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(NextSerial, CountsTheTrailingDigitsUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"LENS-0041", "LENS-0042"}, {"A9", "A10"}, {"099", "100"}, {"7", "8"},
        {"batch-12-x", "batch-12-x"}, {"", ""}, {"SN99999999999999999999", "SN100000000000000000000"},
    };
    for (auto [last, next] : cases) EXPECT_EQ(NextSerial(last), next) << last;
}

struct Saved {
    QTemporaryDir dir;
    QString picture = QString(VISTREL_SAMPLES_DIR) + "/lens-dust.png";
    InspectionSettings settings;
    RecordContext context;
    QImage frame;
    InspectionResult result;

    Saved() {
        settings.zone.mode = ZoneMode::Circle;
        settings.zone.radius = 0.9;
        settings.criteria.maxOuter = 5;
        frame = LoadPicture(picture);
        result = InspectFrame(ViewOfImage(frame), 251, 2, settings);
        context.serial = "LENS-0042";
        context.operatorName = "Ann";
        context.station = "Line 3";
        context.pictureFile = picture;
        context.time = QDateTime(QDate(2026, 12, 12), QTime(10, 30, 5, 120), QTimeZone(3600));
        context.gaussianBlurIdx = 251;
        context.thresholdValue = 2;
        context.settings = settings;
    }
};

TEST(SaveResult, TheRecordIsTheInspectorsReportPlusWhoWhereWhen) {
    Saved s;
    const SavedResult saved = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    EXPECT_EQ(QFileInfo(saved.picturePath).fileName(), "20261212-103005-120_LENS-0042.png");
    EXPECT_EQ(LoadPicture(saved.picturePath), s.frame) << "the marked frame, as PNG";

    nlohmann::ordered_json record = nlohmann::ordered_json::parse(Read(saved.recordPath).toStdString());
    EXPECT_EQ(record["serial"], "LENS-0042");
    EXPECT_EQ(record["operator"], "Ann");
    EXPECT_EQ(record["station"], "Line 3");
    EXPECT_EQ(record["time"], "2026-12-12T10:30:05+01:00");
    EXPECT_EQ(record["source"]["file"], s.picture.toStdString());
    EXPECT_EQ(record["parameters"]["zone"]["mode"], "circle");
    EXPECT_EQ(record["format"], 2);
    for (const char* added : {"format", "serial", "operator", "station", "time", "source", "program", "version",
                              "parameters"})
        record.erase(added);

    // The batch inspector on the same file with the same settings.
    QProcess inspector;
    inspector.start(VISTREL_INSPECT, {"--zone", "circle:0.5,0.5,0.9", "--max-outer", "5", "--report", "-", s.picture});
    ASSERT_TRUE(inspector.waitForFinished(60000));
    const auto report = nlohmann::ordered_json::parse(inspector.readAllStandardOutput().toStdString());
    EXPECT_EQ(record, report["pictures"][0]);
    EXPECT_FALSE(record["blemishes"].empty());
}

TEST(SaveResult, RowsAreAddedToResultsCsvAndNamesNeverCollide) {
    Saved s;
    const SavedResult first = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    s.context.serial = "x/y\\z";  // not a file name: made into one
    const SavedResult second = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    s.context.serial = "x/y\\z";
    const SavedResult third = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    EXPECT_EQ(QFileInfo(second.picturePath).fileName(), "20261212-103005-120_x_y_z.png");
    EXPECT_EQ(QFileInfo(third.picturePath).fileName(), "20261212-103005-120_x_y_z (2).png");
    EXPECT_NE(first.recordPath, second.recordPath);

    const QList<QByteArray> lines = Read(s.dir.filePath("results.csv")).split('\n');
    ASSERT_EQ(lines.size(), 5);  // header, three rows, and the empty rest after the last CRLF
    EXPECT_EQ(lines[0], "file,width,height,marked,counted,largest_area,verdict,reasons,time,serial,operator,"
                        "station,source,noise\r");
    EXPECT_TRUE(lines[1].contains(",2026-12-12T10:30:05+01:00,LENS-0042,Ann,Line 3,"));
    EXPECT_TRUE(lines[3].contains("x/y\\z"));
}

TEST(SaveResult, AFolderThatCannotBeWrittenLosesNothing) {
    Saved s;
    SaveResult(s.dir.path(), s.frame, s.result, s.context);
    const QByteArray csv = Read(s.dir.filePath("results.csv"));
    // results.csv is a folder now: the row cannot be written.
    const QString blocked = s.dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(blocked + "/results.csv"));
    EXPECT_THROW(SaveResult(blocked, s.frame, s.result, s.context), RecordError);
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files), QStringList()) << "no half record left behind";
    // A folder that cannot be made at all names itself.
    QFile file(s.dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        SaveResult(s.dir.filePath("plain/sub"), s.frame, s.result, s.context);
        ADD_FAILURE() << "no error";
    } catch (const RecordError& e) {
        EXPECT_NE(std::string(e.what()).find("plain/sub"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read(s.dir.filePath("results.csv")), csv);
}

}  // namespace
