// Results saved for the record: the picture, the JSON record and results.csv.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "FileBytes.h"
#include "DetectorParameters.h"
#include "Inspection.h"
#include "PictureLoader.h"
#include "ResultRecorder.h"
#include "ResultsCsv.h"
#include "TestDeviceNode.h"

using namespace vistrel;
using vistrel::testing::FileBytes;
using vistrel::testing::IsTestDeviceNode;
using vistrel::testing::MakeTestDeviceNode;

namespace {

// The assertions stop the calling test if the file cannot be opened or the write comes up short.
void Store(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The rows of a CSV text as a spreadsheet reads them: fields split at commas outside
// quotes, quotes doubled inside quoted fields, rows ended by CRLF outside quotes.
std::vector<QStringList> CsvRows(const QByteArray& text) {
    // For example, a,"b ""c"""\r\n gives one row: "a", then b "c". The quote pairs collapse, the
    // closing quote ends quoting, and the CR before the LF is dropped.
    std::vector<QStringList> rows;
    QStringList row;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips the second; a single quote
            // ends the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += c, ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << QString::fromUtf8(field), field.clear();
        } else if (c == '\n') {
            // A CR is removed only right before a row-ending LF; a CR anywhere else stays in the
            // field.
            if (field.endsWith('\r')) field.chop(1);
            rows.push_back(row << QString::fromUtf8(field)), row.clear(), field.clear();
        } else {
            field += c;
        }
    }
    // A last row without a final newline is still returned, and an empty text gives no rows.
    if (!field.isEmpty() || !row.isEmpty()) rows.push_back(row << QString::fromUtf8(field));
    return rows;
}

// These cases check NextSerial. Only trailing digits count: 099 keeps its width and becomes 100,
// A9 grows to A10, and a serial not ending in a digit (or an empty one) stays as it is. The
// 20-digit run is larger than a 64-bit integer holds, yet it is still counted up.
TEST(NextSerial, CountsTheTrailingDigitsUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"LENS-0041", "LENS-0042"}, {"A9", "A10"}, {"099", "100"}, {"7", "8"},
        {"batch-12-x", "batch-12-x"}, {"", ""}, {"SN99999999999999999999", "SN100000000000000000000"},
    };
    for (auto [last, next] : cases) EXPECT_EQ(NextSerial(last), next) << last;
}

// Saved holds one inspected sample and a full record context in a fresh temporary folder, so each
// save test starts from the same result and names.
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
        // QTimeZone(3600) is a fixed offset of one hour, which the record shows as +01:00. The
        // fixed time makes the file names predictable.
        context.time = QDateTime(QDate(2026, 12, 12), QTime(10, 30, 5, 120), QTimeZone(3600));
        context.gaussianBlurIdx = 251;
        context.thresholdValue = 2;
        context.settings = settings;
    }
};

TEST(SaveResult, TheRecordIsTheInspectorsReportPlusWhoWhereWhen) {
    Saved s;
    const SavedResult saved = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    // The file name is built from the local time to the millisecond, then an underscore, then the
    // serial.
    EXPECT_EQ(QFileInfo(saved.picturePath).fileName(), "20261212-103005-120_LENS-0042.png");
    EXPECT_EQ(LoadPicture(saved.picturePath), s.frame) << "the marked frame, as PNG";

    nlohmann::ordered_json record = nlohmann::ordered_json::parse(FileBytes(saved.recordPath).toStdString());
    EXPECT_EQ(record["serial"], "LENS-0042");
    EXPECT_EQ(record["operator"], "Ann");
    EXPECT_EQ(record["station"], "Line 3");
    EXPECT_EQ(record["time"], "2026-12-12T10:30:05+01:00");
    EXPECT_EQ(record["source"]["file"], s.picture.toStdString());
    EXPECT_EQ(record["parameters"]["zone"]["mode"], "circle");
    EXPECT_EQ(record["format"], 2);
    // Removing the context fields leaves what should match the inspector's own entry for the
    // picture.
    for (const char* added : {"format", "serial", "operator", "station", "time", "source", "program", "version",
                              "parameters"})
        record.erase(added);

    // The batch inspector on the same file with the same settings.
    QProcess inspector;
    // These options give the same zone radius and outer limit as Saved; "-" sends the report to
    // standard output.
    inspector.start(VISTREL_INSPECT, {"--zone", "circle:0.5,0.5,0.9", "--max-outer", "5", "--report", "-", s.picture});
    ASSERT_TRUE(inspector.waitForFinished(60000));
    const auto report = nlohmann::ordered_json::parse(inspector.readAllStandardOutput().toStdString());
    EXPECT_EQ(record, report["pictures"][0]);
    EXPECT_FALSE(record["blemishes"].empty());
}

TEST(SaveResult, RowsAreAddedToResultsCsvAndNamesNeverCollide) {
    Saved s;
    const SavedResult first = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    // A serial with path separators is made into a file name by turning each one into an
    // underscore.
    s.context.serial = "x/y\\z";  // not a file name: made into one
    const SavedResult second = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    // The same serial again produces the same name, so the third save gets " (2)".
    s.context.serial = "x/y\\z";
    const SavedResult third = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    EXPECT_EQ(QFileInfo(second.picturePath).fileName(), "20261212-103005-120_x_y_z.png");
    EXPECT_EQ(QFileInfo(third.picturePath).fileName(), "20261212-103005-120_x_y_z (2).png");
    EXPECT_NE(first.recordPath, second.recordPath);

    const QList<QByteArray> lines = FileBytes(s.dir.filePath("results.csv")).split('\n');
    // Splitting on LF leaves a CR at the end of each line, as the header check shows.
    ASSERT_EQ(lines.size(), 5);  // header, three rows, and the empty rest after the last CRLF
    EXPECT_EQ(lines[0], "file,width,height,marked,counted,largest_area,verdict,reasons,time,serial,operator,"
                        "station,source,noise\r");
    EXPECT_TRUE(lines[1].contains(",2026-12-12T10:30:05+01:00,LENS-0042,Ann,Line 3,"));
    // The CSV row keeps the serial as given, slashes included.
    EXPECT_TRUE(lines[3].contains("x/y\\z"));
}

TEST(SaveResult, AFolderThatCannotBeWrittenLosesNothing) {
    Saved s;
    SaveResult(s.dir.path(), s.frame, s.result, s.context);
    const QByteArray csv = FileBytes(s.dir.filePath("results.csv"));
    // results.csv is a folder now: the row cannot be written.
    const QString blocked = s.dir.filePath("blocked");
    // results.csv already exists in this folder as a directory, so appending the row fails.
    ASSERT_TRUE(QDir().mkpath(blocked + "/results.csv"));
    EXPECT_THROW(SaveResult(blocked, s.frame, s.result, s.context), RecordError);
    // The save is refused without leaving a picture or record file behind.
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files), QStringList()) << "no half record left behind";
    // A folder that cannot be made at all names itself.
    QFile file(s.dir.filePath("plain"));
    // With a regular file named plain, the folder plain/sub can never be created.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        SaveResult(s.dir.filePath("plain/sub"), s.frame, s.result, s.context);
        ADD_FAILURE() << "no error";
    } catch (const RecordError& e) {
        EXPECT_NE(std::string(e.what()).find("plain/sub"), std::string::npos) << e.what();
    }
    // Neither failed save touched the first folder's results.csv.
    EXPECT_EQ(FileBytes(s.dir.filePath("results.csv")), csv);
}

TEST(SaveResult, AResultsCsvThatIsNoRegularFileOfTheOwnerStopsTheSaveBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node and another user's file needs root";
    Saved s;
    const QString node = s.dir.filePath("null"), foreign = s.dir.filePath("foreign.csv");
    ASSERT_TRUE(MakeTestDeviceNode(node));
    Store(foreign, "someone else's rows\r\n");
    // The file is handed to another owner so that a link to it counts as another user's file.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    const struct {
        const char* what;
        std::function<void(const QString& csv)> make;
        const char* reason;
    } cases[] = {
        {"a link to a device", [&](const QString& csv) { QFile::link(node, csv); }, "which is a device"},
        {"a device", [&](const QString& csv) { MakeTestDeviceNode(csv); }, "It is a device"},
        {"a named pipe", [&](const QString& csv) { ::mkfifo(QFile::encodeName(csv).constData(), 0600); },
         "It is a named pipe"},
        {"a link to another user's file", [&](const QString& csv) { QFile::link(foreign, csv); },
         "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = s.dir.filePath(c.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString csv = QDir(folder).filePath("results.csv");
        c.make(csv);
        ASSERT_TRUE(QFileInfo(csv).isSymLink() || QFileInfo::exists(csv));
        // A save that waited on the pipe would never come back: it is given 10 s.
        auto save = std::async(std::launch::async, [&] { SaveResult(folder, s.frame, s.result, s.context); });
        // The save gets 10 seconds before the test treats it as stuck.
        if (save.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the save waits on results.csv";
            ::close(::open(QFile::encodeName(csv).constData(), O_WRONLY | O_NONBLOCK));  // lets it go on
        }
        try {
            // get rethrows any RecordError from the save's thread.
            save.get();
            ADD_FAILURE() << "saved";
        } catch (const RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(("Cannot write \"" + csv + "\".").toStdString()), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Only the prepared results.csv remains, so the refusal came before any picture or record
        // was written.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList("results.csv"))
            << "no picture or record written";
    }
    EXPECT_TRUE(IsTestDeviceNode(node)) << "the device was replaced by a file";
    EXPECT_EQ(FileBytes(foreign), "someone else's rows\r\n");
}

// Both stations use the same serial and time and race for the same names. Only the operator names,
// A-0 to B-11, tell the saves apart.
TEST(SaveResult, TwoStationsSavingIntoOneFolderAtOnceKeepEveryRecordAndRow) {
    Saved s;
    constexpr int kSaves = 12;
    // The same serial and time: both stations want the same file names too.
    const auto station = [&](const QString& name) {
        RecordContext context = s.context;
        for (int i = 0; i < kSaves; ++i) {
            context.operatorName = QString("%1-%2").arg(name).arg(i);
            SaveResult(s.dir.path(), s.frame, s.result, context);
        }
    };
    std::thread a(station, "A"), b(station, "B");
    a.join();
    b.join();

    const QDir dir(s.dir.path());
    EXPECT_EQ(dir.entryList({"*.png"}, QDir::Files).size(), 2 * kSaves);
    const QStringList records = dir.entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(records.size(), 2 * kSaves);
    QStringList recordOperators, rowOperators;
    for (const QString& name : records)
        recordOperators << QString::fromStdString(
            nlohmann::json::parse(FileBytes(dir.filePath(name)).toStdString())["operator"].get<std::string>());
    const std::vector<QStringList> rows = CsvRows(FileBytes(dir.filePath("results.csv")));
    // The expected row count is the header plus 2 × 12 = 24 rows.
    ASSERT_EQ(rows.size(), std::size_t(1 + 2 * kSaves));
    const qsizetype operatorColumn = rows[0].indexOf("operator");
    for (std::size_t i = 1; i < rows.size(); ++i) rowOperators << rows[i].value(operatorColumn);
    recordOperators.sort(), rowOperators.sort();
    EXPECT_EQ(rowOperators, recordOperators) << "every record has its row, each once";
    // 24 distinct operators means no row was written twice and none was lost.
    EXPECT_EQ(QSet<QString>(rowOperators.begin(), rowOperators.end()).size(), 2 * kSaves);
}

TEST(SaveResult, ARowCutInsideAQuotedFieldIsClosedAndTheNewRowStandsAlone) {
    Saved s;
    const QString csv = s.dir.filePath("results.csv");
    SaveResult(s.dir.path(), s.frame, s.result, s.context);
    const QByteArray text = FileBytes(csv);
    ASSERT_TRUE(text.contains(",\"") && text.contains("blemish")) << "the reasons are quoted";
    // A crash while the second row was written: cut inside its quoted reasons.
    Store(csv, text + text.mid(text.indexOf('\n') + 1, text.indexOf("blemish") - text.indexOf('\n')));
    s.context.serial = "AFTER-CUT";
    const SavedResult saved = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    EXPECT_TRUE(saved.repair.contains("cut short")) << saved.repair.toStdString();
    const std::vector<QStringList> rows = CsvRows(FileBytes(csv));
    // The rows are the header, the first row, the cut row once closed, and the new row on its own
    // line.
    ASSERT_EQ(rows.size(), 4u) << FileBytes(csv).toStdString();
    EXPECT_LT(rows[2].size(), rows[0].size()) << "the cut row stays as it was, closed";
    QStringList expected = rows[1];
    expected[rows[0].indexOf("serial")] = "AFTER-CUT";
    // The new row must equal the first one in every field except the serial.
    EXPECT_EQ(rows[3], expected);
}

TEST(AppendCsvRow, AFileThatEndsInsideARowIsMendedFirst) {
    const struct {
        const char* what;
        QByteArray before, after;
        bool repaired;
    } cases[] = {
        {"whole", "h\r\nr1\r\n", "h\r\nr1\r\nr2\r\n", false},
        {"new", "", "h\r\nr2\r\n", false},
        {"cut in a field", "h\r\nr1,ab", "h\r\nr1,ab\r\nr2\r\n", true},
        {"cut in a quoted field", "h\r\nr1,\"a, b", "h\r\nr1,\"a, b\"\r\nr2\r\n", true},
        {"cut after a doubled quote", "h\r\nr1,\"say \"\"hi", "h\r\nr1,\"say \"\"hi\"\r\nr2\r\n", true},
        {"cut between CR and LF", "h\r\nr1\r", "h\r\nr1\r\nr2\r\n", true},
        {"zero bytes after a crash", QByteArray("h\r\nr1\r\n\0\0\0", 9), "h\r\nr1\r\nr2\r\n", true},
        {"nothing but zero bytes", QByteArray("\0\0", 2), "h\r\nr2\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString csv = dir.filePath("results.csv");
        // In the "new" case there is no file at all, so the header is written before the row.
        if (QByteArray(c.what) != "new") Store(csv, c.before);
        const CsvAppend appended = AppendCsvRow(csv, "h\r\n", "r2\r\n");
        EXPECT_EQ(appended.error, QString());
        EXPECT_EQ(FileBytes(csv), c.after);
        // A repair note appears exactly when the old text was mended: a cut field gets its CRLF,
        // an open quote gets closed, a lone CR gets its LF, and trailing zero bytes are dropped.
        EXPECT_EQ(!appended.repair.isEmpty(), c.repaired) << appended.repair.toStdString();
    }
}

TEST(AppendCsvRow, ARowThatDoesNotFitIsTakenBackWhole) {
    // A file-size limit makes the write fail midway, as a full disk does.
    QTemporaryDir dir;
    const QString csv = dir.filePath("results.csv");
    const QByteArray before = "file,verdict\r\na.png,pass\r\n";
    Store(csv, before);
    // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with an error instead of
    // ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The file holds 26 bytes, so the limit is 36. The new row is 39 bytes, so only 10 of them
    // could be written.
    small.rlim_cur = rlim_t(before.size() + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const CsvAppend appended = AppendCsvRow(csv, "file,verdict\r\n", "a-much-longer-name-than-fits.png,fail\r\n");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The error names the file, and the file is cut back to its 26 original bytes.
    EXPECT_TRUE(appended.error.startsWith("Cannot write \"" + csv + "\".")) << appended.error.toStdString();
    EXPECT_EQ(FileBytes(csv), before) << "no part of the row is left";
}

TEST(SaveResult, ACellThatASpreadsheetWouldRunIsWrittenAsText) {
    Saved s;
    // A cell starting with = or @ is written with a leading apostrophe, so a spreadsheet shows it
    // as text.
    s.context.serial = "=HYPERLINK(\"http://example.invalid\",\"x\")";
    s.context.operatorName = "@SUM(A1)";
    const SavedResult saved = SaveResult(s.dir.path(), s.frame, s.result, s.context);
    const std::vector<QStringList> rows = CsvRows(FileBytes(s.dir.filePath("results.csv")));
    ASSERT_EQ(rows.size(), 2u);
    // The serial's embedded quotes and comma still come back whole through CSV quoting, after the
    // apostrophe.
    EXPECT_EQ(rows[1].value(rows[0].indexOf("serial")), "'" + s.context.serial);
    EXPECT_EQ(rows[1].value(rows[0].indexOf("operator")), "'@SUM(A1)");
    // The record keeps the serial as it is.
    EXPECT_EQ(nlohmann::json::parse(FileBytes(saved.recordPath).toStdString())["serial"], s.context.serial.toStdString());
}

}  // namespace
