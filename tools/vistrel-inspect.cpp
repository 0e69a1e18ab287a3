// vistrel-inspect: the batch inspector. Runs the blemish detector, the measurement and the
// verdict over picture files and folders without a window, prints a line a picture and a
// summary, and writes marked pictures and a report where asked. `vistrel-inspect tune`
// finds a setting from pictures that must pass and pictures that must fail (TuneCommand.h).
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <omp.h>
#include <thread>
#include <unistd.h>

#include "DecoderMessages.h"
#include "HtmlReport.h"
#include "Inspection.h"
#include "InspectionReport.h"
#include "InspectDatabase.h"
#include "InspectInputs.h"
#include "InspectOptions.h"
#include "LocalFileName.h"
#include "PictureLoader.h"
#include "ProgressLine.h"
#include "TuneCommand.h"
#include "WholeFile.h"

using namespace vistrel;
using namespace vistrel::inspect;

namespace {

// The HTML report's language: the inspector speaks English.
constexpr int kHtmlLanguage = 0;

enum ExitStatus { kAllPass = 0, kFailure = 1, kWrongArguments = 2, kRejected = 3 };

struct Outcome {
    InspectionResult result;
    QString outputError;  // the marked copy could not be written
    qint64 inspectedUtc = 0;
    ReportThumbnail thumbnail;  // for the HTML report, when one is written
};

QString WriteMarkedPicture(const QString& path, const QImage& frame) {
    const QString folder = QFileInfo(path).path();
    if (const QString reason = MakeFolders(folder); !reason.isEmpty())
        return QString("Cannot create the folder \"%1\". %2").arg(PrintableFileName(folder), reason);
    return WritePngWhole(path, frame);
}

Outcome InspectOne(const PlannedPicture& picture, const InspectOptions& options) {
    Outcome outcome;
    outcome.inspectedUtc = QDateTime::currentMSecsSinceEpoch();
    // Whatever goes wrong with one picture (it cannot be read, memory runs out) is that
    // picture's error; the others go on.
    try {
        QImage frame = LoadPicture(picture.file, options.maxPixels);
        outcome.result = InspectFrame(ViewOfImage(frame), options.blur, options.threshold, options.settings);
        if (!picture.markedPath.isEmpty()) outcome.outputError = WriteMarkedPicture(picture.markedPath, frame);
        if (!options.htmlPath.isEmpty()) outcome.thumbnail = MakeReportThumbnail(frame);
    } catch (const std::bad_alloc&) {
        outcome.result = InspectionResult{};
        outcome.result.error = "not enough memory to inspect this picture";
    } catch (const std::exception& e) {
        outcome.result = InspectionResult{};
        outcome.result.error = e.what();
    }
    return outcome;
}

// A file name as the lines and the reports show it (bytes that are not UTF-8 escaped).
std::string Shown(const QString& file) { return PrintableFileName(file).toStdString(); }

// The result as the HTML report shows it (the same fields the results database keeps).
// Its id is its number in the batch.
ReportInspection ReportEntry(std::size_t number, const QString& file, const Outcome& o) {
    const InspectionResult& r = o.result;
    ReportInspection entry;
    entry.id = QString::number(number);
    entry.savedUtc = o.inspectedUtc;
    entry.source = QString::fromStdString(Shown(file));
    entry.verdict = QString::fromLatin1(VerdictName(r.verdict));
    entry.counted = r.counted;
    entry.largest = LargestCountedArea(r);
    entry.width = r.width;
    entry.height = r.height;
    entry.zone = r.zone;
    for (const Blemish& b : r.blemishes) {
        if (!b.counted) continue;
        const auto [fx, fy] = FractionsInZone(b, r);
        entry.blemishes.push_back({b.x, b.y, fx, fy, b.area});
    }
    return entry;
}

std::string PictureLine(const QString& file, const InspectionResult& r) {
    std::string line = Shown(file) + ": ";
    if (r.verdict == Verdict::Error) return line + "error: " + r.error;
    const long listed = long(r.blemishes.size());
    line += std::to_string(r.width) + "x" + std::to_string(r.height) + ", marked " + std::to_string(r.marked) + ", " +
            std::to_string(r.counted) + (r.counted == 1 ? " blemish" : " blemishes");
    if (listed != r.counted) line += " (" + std::to_string(listed - r.counted) + " not counted)";
    if (r.zoneNotFound) line += ", no image circle found (whole picture inspected)";
    line += ", " + std::string(VerdictName(r.verdict));
    if (!r.reasons.empty()) line += ": " + JoinedReasons(r);
    return line;
}

// Standard output is buffered: what it could not take (a full disk, a closed pipe) is
// known when a large write goes past the buffer or, at the latest, when it is flushed,
// and named on standard error once.
class StandardOutput {
public:
    bool Write(const QByteArray& bytes) {
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())) return true;
        return Failed(errno);
    }
    bool Flush() {
        errno = 0;
        if (std::fflush(stdout) != 0) return Failed(errno);
        return !std::ferror(stdout) || Failed(0);
    }

private:
    bool Failed(int error) {
        if (!reported_)
            std::fprintf(stderr, "vistrel-inspect: cannot write to standard output: %s\n",
                         error != 0 ? std::strerror(error) : "a write failed");
        reported_ = true;
        return false;
    }

    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // lets Qt find its image format plugins
    // A picture's error is the program's line; the decoders' own lines about it stay out.
    const QuietDecoders quietDecoders;
    // File names are bytes: names that are not UTF-8 keep them (Qt's own decoding would not).
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
    // A picture named "tune" is given as ./tune.
    if (!arguments.isEmpty() && arguments.front() == "tune") return RunTune(arguments.mid(1));

    std::string problem;
    const std::optional<InspectOptions> parsed = ParseInspectOptions(arguments, problem);
    if (!parsed) {
        std::fprintf(stderr, "vistrel-inspect: %s\n\n%s", problem.c_str(), kInspectUsage);
        return kWrongArguments;
    }
    const InspectOptions& options = *parsed;
    if (options.help) {
        std::fputs(kInspectUsage, stdout);
        return kAllPass;
    }
    if (options.version) {
        std::printf("vistrel-inspect %s\n", VISTREL_VERSION);
        return kAllPass;
    }

    std::unique_ptr<InspectDatabase> database;
    if (!options.database.isEmpty()) {
        QString why;
        database = InspectDatabase::Make(options, why);
        if (!database) {
            std::fprintf(stderr, "vistrel-inspect: refused, nothing done: %s\n", qUtf8Printable(why));
            return kWrongArguments;
        }
    }
    const InspectionPlan plan = PlanInspection(options.inputs, options.recursive, options.outputFolder);
    if (const QString refused =
            CheckPlan(plan, options.reportPath, options.htmlPath, database ? database->SqliteFile() : QString());
        !refused.isEmpty()) {
        std::fprintf(stderr, "vistrel-inspect: refused, nothing done: %s\n", qUtf8Printable(refused));
        return kWrongArguments;
    }

    // The report on standard output keeps standard output to itself.
    FILE* lines = options.reportPath == "-" ? stderr : stdout;
    StandardOutput standardOutput;
    ProgressLine progress(!options.quiet && isatty(STDERR_FILENO), int(plan.pictures.size()));
    bool failed = false;
    for (const QString& p : plan.problems) {
        progress.Print(stderr, "vistrel-inspect: " + p.toStdString());
        failed = true;
    }
    if (!options.quiet)
        for (const QString& note : plan.notes) progress.Print(stderr, "vistrel-inspect: " + note.toStdString());

    // Workers take the pictures in turn; the results are printed in the order given.
    const std::size_t count = plan.pictures.size();
    std::vector<Outcome> outcomes(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    const int jobs = std::max(1, std::min<int>(options.jobs, int(count)));
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            // Several pictures at once already use the cores: one thread each.
            if (jobs > 1) omp_set_num_threads(1);
            for (std::size_t i; (i = next++) < count;) {
                Outcome outcome = InspectOne(plan.pictures[i], options);
                std::lock_guard lock(mutex);
                outcomes[i] = std::move(outcome);
                done[i] = 1;
                finished.notify_all();
            }
        });
    }

    ReportSummary summary;
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            while (!done[i]) {
                finished.wait_for(lock, std::chrono::milliseconds(250));
                progress.Show(int(std::count(done.begin(), done.end(), 1)));
            }
            progress.Show(int(std::count(done.begin(), done.end(), 1)));
        }
        const Outcome& o = outcomes[i];
        const QString& file = plan.pictures[i].file;
        summary.Add(o.result.verdict);
        if (o.result.verdict == Verdict::Error) failed = true;
        if (o.result.verdict == Verdict::Error && options.quiet)
            std::fprintf(stderr, "%s: %s\n", Shown(file).c_str(), o.result.error.c_str());
        else if (!options.quiet)
            progress.Print(lines, PictureLine(file, o.result));
        if (!o.outputError.isEmpty()) {
            progress.Print(stderr, "vistrel-inspect: " + o.outputError.toStdString());
            failed = true;
        }
        if (database) {
            const QString marked = o.outputError.isEmpty() ? plan.pictures[i].markedPath : QString();
            if (const QString note = database->Save(file, marked, o.result); !note.isEmpty())
                progress.Print(stderr, "vistrel-inspect: " + note.toStdString());
        }
    }
    if (database) {
        if (const QString waiting = database->Finish(); !waiting.isEmpty()) {
            progress.Print(stderr, "vistrel-inspect: " + waiting.toStdString());
            failed = true;
        }
    }
    for (std::thread& worker : workers) worker.join();
    progress.Finish();

    if (!options.reportPath.isEmpty()) {
        QByteArray report;
        if (options.reportPath.endsWith(".csv", Qt::CaseInsensitive)) {
            std::string csv = CsvHeader();
            for (std::size_t i = 0; i < count; ++i) csv += CsvRow(Shown(plan.pictures[i].file), outcomes[i].result);
            report = QByteArray::fromStdString(csv);
        } else {
            ReportJson pictures = ReportJson::array();
            for (std::size_t i = 0; i < count; ++i) {
                ReportJson entry = PictureJson(Shown(plan.pictures[i].file), outcomes[i].result);
                if (!outcomes[i].outputError.isEmpty()) entry["output_error"] = outcomes[i].outputError.toStdString();
                pictures.push_back(std::move(entry));
            }
            std::vector<std::string> inputErrors;
            for (const QString& p : plan.problems) inputErrors.push_back(p.toStdString());
            const ReportJson document = ReportDocument(
                VISTREL_VERSION, SettingsJson(options.blur, options.threshold, options.settings), std::move(pictures),
                summary, inputErrors);
            // Names are escaped already; any other text that is not UTF-8 must not stop
            // the report: its invalid bytes are replaced.
            report = QByteArray::fromStdString(document.dump(2, ' ', false, ReportJson::error_handler_t::replace) + "\n");
        }
        if (options.reportPath == "-") {
            if (!standardOutput.Write(report) || !standardOutput.Flush()) failed = true;
        } else if (const QString error = WriteFileWhole(options.reportPath, report); !error.isEmpty()) {
            std::fprintf(stderr, "vistrel-inspect: %s\n", qUtf8Printable(error));
            failed = true;
        }
    }

    if (!options.htmlPath.isEmpty()) {
        std::vector<ReportInspection> entries;
        for (std::size_t i = 0; i < count; ++i) entries.push_back(ReportEntry(i, plan.pictures[i].file, outcomes[i]));
        // Hours while the batch took less than two days, else days.
        const qint64 span = entries.empty() ? 0 : outcomes.back().inspectedUtc - outcomes.front().inspectedUtc;
        ReportContent content = MakeReportContent(entries, span < 2 * 86'400'000 ? YieldBucket::Hour : YieldBucket::Day,
                                                  20, [&](const ReportInspection&) { return ReportThumbnail{}; },
                                                  int(entries.size()));
        // The thumbnails were made while each picture was in memory.
        for (ReportPicture& picture : content.pictures)
            picture.thumbnail = std::move(outcomes[picture.inspection.id.toULongLong()].thumbnail);
        if (const QString error = WriteFileWhole(options.htmlPath, HtmlReport(content, kHtmlLanguage)); !error.isEmpty()) {
            std::fprintf(stderr, "vistrel-inspect: %s\n", qUtf8Printable(error));
            failed = true;
        }
    }

    if (!options.quiet)
        std::fprintf(lines, "%d pictures: %d pass, %d fail, %d invalid, %d errors\n", summary.pictures, summary.pass,
                     summary.fail, summary.invalid, summary.error);
    if (!standardOutput.Flush()) failed = true;
    if (failed) return kFailure;
    return summary.fail + summary.invalid > 0 ? kRejected : kAllPass;
}
