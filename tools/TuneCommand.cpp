/*
 * Runs the tune subcommand. It parses the options and plans the OK and NG inputs, refusing a file
 * given on both sides or a profile path that clashes with them. SampleTuning then gets the files
 * and runs the detector, redrawing the progress bar through its callback. Finish is called only
 * after every picture has been read without error. If a setting separates the pictures, it is
 * printed as options with its margin and a table of the pictures, and saved as a profile if asked.
 * Otherwise the command prints the pictures that are never judged right, the conflicting pairs and
 * the closest setting, and the exit status says which case happened.
 */
#include "TuneCommand.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "InspectionProfile.h"
#include "InspectInputs.h"
#include "InspectionReport.h"
#include "NumberText.h"
#include "ProgressLine.h"
#include "SampleTuning.h"
#include "TuneOptions.h"
#include "Tuning.h"

namespace vistrel::inspect {

namespace {

// These are the exit statuses the usage text lists: 1 covers missing inputs, unreadable pictures,
// an unwritten profile and a failed final write to standard output.
enum ExitStatus { kSeparated = 0, kFailure = 1, kWrongArguments = 2, kNotSeparated = 3 };

using Sample = TuningPicture;

// Formats one double into a 64-byte buffer; snprintf cuts off anything longer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Margins are natural logarithms, so the factor shown is e raised to the margin: 0.693 prints
// x2.00. A margin that is infinite or NaN prints a dash.
std::string Factor(double margin) { return std::isfinite(margin) ? Format("x%.2f", std::exp(margin)) : "-"; }

// The setting as the options that inspect with it.
std::string SettingOptions(const TuningSetting& s) {
    // Blur, threshold, polarity and minimum area are always written; each rule then adds its own
    // line.
    std::string text = "--blur " + std::to_string(s.blur) + " --threshold " + std::to_string(s.threshold) +
                       " --polarity " + PolarityName(s.polarity) + " --min-area " + std::to_string(s.minArea);
    switch (s.rule) {
    case CountingRule::Auto: return text + " --min-contrast auto";
    case CountingRule::Contrast: return text + " --min-contrast " + DecimalText(s.line, 1);
    // The depth rule writes --min-contrast 0 before the depth line, and gives the depth to two
    // decimals.
    case CountingRule::Depth: return text + " --min-contrast 0 --min-depth " + DecimalText(s.line, 2);
    }
    // Reached only when the rule holds none of the three values; then only the common options are
    // returned.
    return text;
}

// A strength in the rule's units.
std::string InUnits(CountingRule rule, double strength) {
    switch (rule) {
    case CountingRule::Auto: return "clearance " + Format("%.2f", strength);
    case CountingRule::Contrast: return Format("%.1f", strength) + " gray levels";
    case CountingRule::Depth: return Format("%.2f", strength) + " % deep";
    }
    return "";
}

// Marks the file with the side it was given on, for the conflict lists.
std::string Name(const std::vector<Sample>& samples, int index) {
    return samples[std::size_t(index)].file.toStdString() + (samples[std::size_t(index)].ok ? " (OK)" : " (NG)");
}

void PrintChoice(const TuningOutcome& outcome, const std::vector<Sample>& samples) {
    const TuningSetting& s = outcome.setting;
    std::printf("Chosen: %s\n", SettingOptions(s).c_str());
    std::printf("Margin: %s, the nearest picture's on either side of the line (%s)\n", Factor(outcome.margin).c_str(),
                InUnits(s.rule, s.line).c_str());
    // weakestNg and weakestOk index both samples and outcome.samples in step; a negative index
    // means no picture is named on that side.
    if (outcome.weakestNg >= 0) {
        const TunedSample& ng = outcome.samples[std::size_t(outcome.weakestNg)];
        std::printf("  NG picture nearest the line: %s, its deciding blemish at (%.0f, %.0f), %s above it\n",
                    qUtf8Printable(samples[std::size_t(outcome.weakestNg)].file), ng.x, ng.y, Factor(ng.margin).c_str());
    }
    if (outcome.weakestOk >= 0) {
        const TunedSample& ok = outcome.samples[std::size_t(outcome.weakestOk)];
        // A strength of zero or less means the OK picture had no candidate, so no position is
        // printed for it.
        const std::string where = ok.strength > 0 ? "its strongest candidate at (" + Format("%.0f", ok.x) + ", " +
                                                        Format("%.0f", ok.y) + ")"
                                                  : "no candidate (taken as one just short of the threshold)";
        std::printf("  OK picture nearest the line: %s, %s, %s below it\n",
                    qUtf8Printable(samples[std::size_t(outcome.weakestOk)].file), where.c_str(), Factor(ok.margin).c_str());
    }
    std::printf("\n");

    // The picture column is at least as wide as its heading (7) and as wide as the longest file
    // name in UTF-8 bytes.
    std::size_t width = 7;
    for (const Sample& sample : samples) width = std::max(width, std::size_t(sample.file.toUtf8().size()));
    std::printf("%-*s  sample  verdict  counted  largest  deepest  margin\n", int(width), "picture");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TunedSample& t = outcome.samples[i];
        const InspectionResult& r = t.result;
        double deepest = 0;
        // Only counted blemishes set the deepest value. Both the largest and the deepest columns
        // show a dash when the largest counted area is 0.
        for (const Blemish& b : r.blemishes)
            if (b.counted) deepest = std::max(deepest, b.depthPercent);
        const long largest = LargestCountedArea(r);
        std::printf("%-*s  %-6s  %-7s  %7d  %7s  %7s  %6s\n", int(width), samples[i].file.toUtf8().constData(),
                    t.ok ? "OK" : "NG", VerdictName(r.verdict), r.counted,
                    largest ? std::to_string(largest).c_str() : "-",
                    largest ? (Format("%.1f", deepest) + " %").c_str() : "-", t.invalid ? "-" : Factor(t.margin).c_str());
    }
}

void PrintConflicts(const TuningOutcome& outcome, const std::vector<Sample>& samples) {
    std::printf("No setting passes every OK picture and fails every NG one.\n");
    // neverRight holds the pictures that are wrong under every setting tried. When a picture has
    // invalidReasons, they are listed instead of the pass/fail explanation.
    for (int i : outcome.neverRight) {
        const Sample& sample = samples[std::size_t(i)];
        std::string why;
        if (!sample.invalidReasons.empty()) {
            why = "invalid whatever the setting: ";
            for (std::size_t k = 0; k < sample.invalidReasons.size(); ++k)
                why += (k ? "; " : "") + sample.invalidReasons[k];
        } else {
            why = sample.ok ? "fails in every setting" : "passes in every setting: nothing in it counts";
        }
        std::printf("  %s: %s\n", Name(samples, i).c_str(), why.c_str());
    }
    // Only the first 20 conflicting pairs are named and the rest are counted: 27 pairs print 20
    // names, then "and 7 more pairs".
    constexpr std::size_t kPairsShown = 20;
    if (!outcome.conflicts.empty()) std::printf("Pictures that no setting judges right together:\n");
    for (std::size_t k = 0; k < std::min(outcome.conflicts.size(), kPairsShown); ++k)
        std::printf("  %s and %s\n", Name(samples, outcome.conflicts[k].first).c_str(),
                    Name(samples, outcome.conflicts[k].second).c_str());
    if (outcome.conflicts.size() > kPairsShown)
        std::printf("  and %zu more pairs\n", outcome.conflicts.size() - kPairsShown);
    // The count shown is the total minus the wrong list: 12 pictures with 2 wrong prints "10 of
    // 12".
    std::printf("Closest: %s judges %zu of %zu pictures right; wrong:\n", SettingOptions(outcome.setting).c_str(),
                samples.size() - outcome.wrong.size(), samples.size());
    for (int i : outcome.wrong)
        std::printf("  %s %s\n", Name(samples, i).c_str(), samples[std::size_t(i)].ok ? "fails" : "passes");
}

}  // namespace

int RunTune(const QStringList& arguments) {
    std::string problem;
    const std::optional<TuneOptions> parsed = ParseTuneOptions(arguments, problem);
    if (!parsed) {
        std::fprintf(stderr, "vistrel-inspect tune: %s\n\n%s", problem.c_str(), kTuneUsage);
        return kWrongArguments;
    }
    const TuneOptions& options = *parsed;
    // --version prints the usage text here and exits 0, the same as --help.
    if (options.run.help || options.run.version) {
        std::fputs(kTuneUsage, stdout);
        return kSeparated;
    }

    // The pictures, OK ones first; nothing is read twice nor given as both.
    const InspectionPlan okPlan = PlanInspection(options.ok, options.run.recursive, {});
    const InspectionPlan ngPlan = PlanInspection(options.ng, options.run.recursive, {});
    InspectionPlan all = okPlan;
    all.pictures.insert(all.pictures.end(), ngPlan.pictures.begin(), ngPlan.pictures.end());
    // Every NG picture is compared with every OK picture. The QFileInfo comparison runs only when
    // the NG file exists, so two missing paths never count as the same file.
    for (const PlannedPicture& ng : ngPlan.pictures)
        for (const PlannedPicture& ok : okPlan.pictures)
            if (QFileInfo(ng.file).exists() && QFileInfo(ng.file) == QFileInfo(ok.file)) {
                std::fprintf(stderr, "vistrel-inspect tune: \"%s\" is given as OK and as NG\n", qUtf8Printable(ng.file));
                return kWrongArguments;
            }
    // The profile path is checked against the planned pictures before any work is done, so a
    // refusal leaves everything untouched.
    if (!options.saveProfile.isEmpty())
        if (const QString refused = CheckOutputBeside(all, options.saveProfile, "the profile"); !refused.isEmpty()) {
            std::fprintf(stderr, "vistrel-inspect tune: refused, nothing done: %s\n", qUtf8Printable(refused));
            return kWrongArguments;
        }
    bool inputsMissing = false;
    // Every input problem from both sides is printed before the command gives up.
    for (const QStringList& problems : {okPlan.problems, ngPlan.problems})
        for (const QString& p : problems) {
            std::fprintf(stderr, "vistrel-inspect tune: %s\n", qUtf8Printable(p));
            inputsMissing = true;
        }
    // Each side needs at least one picture. The "no pictures" message is added only when no
    // problem has been named already.
    if (inputsMissing || okPlan.pictures.empty() || ngPlan.pictures.empty()) {
        if (!inputsMissing) std::fprintf(stderr, "vistrel-inspect tune: no pictures to tune on\n");
        return kFailure;
    }

    QStringList okFiles, ngFiles;
    for (const PlannedPicture& p : okPlan.pictures) okFiles << p.file;
    for (const PlannedPicture& p : ngPlan.pictures) ngFiles << p.file;
    // SampleTuning gets the kept settings and the grid to sweep. OkCount of its pictures are OK
    // and the rest are NG, which is how the heading below splits them.
    SampleTuning tuning(options.run.settings, options.grid, okFiles, ngFiles);
    const std::vector<Sample>& samples = tuning.Pictures();
    const int okCount = tuning.OkCount(), count = int(samples.size());

    const auto started = std::chrono::steady_clock::now();
    if (!options.run.quiet) {
        std::string blurs, thresholds;
        for (int b : options.grid.blurs) blurs += (blurs.empty() ? "" : ", ") + std::to_string(b);
        for (int t : options.grid.thresholds) thresholds += (thresholds.empty() ? "" : ", ") + std::to_string(t);
        // Runs().size() is printed as the number of detector runs made for each picture.
        std::printf("Tuning on %d OK and %d NG pictures: %zu detector runs each (blur %s; threshold %s).\n", okCount,
                    count - okCount, tuning.Runs().size(), blurs.c_str(), thresholds.c_str());
        std::fflush(stdout);
    }
    // The bar is drawn only when output is not quiet and standard error is a terminal, so
    // redirected output gets no escape codes.
    ProgressLine progress(!options.run.quiet && isatty(STDERR_FILENO), count);
    SampleTuningOptions how;
    how.jobs = options.run.jobs;
    how.maxPixels = options.run.maxPixels;
    // Asks the run to stop at a picture it cannot read. Whatever happens, the error check below
    // ends the command with status 1 if any picture failed.
    how.stopAtUnreadable = true;
    // The callback gets the number of pictures done. Finish then erases the bar before any result
    // is printed.
    tuning.Run(how, [&](int done) { progress.Show(done); });
    progress.Finish();

    bool failed = false;
    // Every sample that has an error is named, so all unreadable pictures show up together.
    for (const Sample& sample : samples)
        if (!sample.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(sample.file), sample.error.c_str());
            failed = true;
        }
    if (failed) {
        std::fprintf(stderr, "vistrel-inspect tune: a picture could not be read: nothing tuned\n");
        return kFailure;
    }

    const TuningOutcome outcome = tuning.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Without a separating setting the status is 3, and no profile is written even when
    // --save-profile was given.
    if (!outcome.separated) {
        PrintConflicts(outcome, samples);
        if (!options.run.quiet) std::printf("Tuned in %.1f s.\n", seconds);
        std::fflush(stdout);
        return kNotSeparated;
    }
    PrintChoice(outcome, samples);
    if (!options.run.quiet) std::printf("\nTuned in %.1f s.\n", seconds);
    if (!options.saveProfile.isEmpty()) {
        // The profile combines the chosen setting, applied over the kept settings, with the chosen
        // blur and threshold as its detector parameters.
        const InspectionProfile profile{outcome.setting.Applied(options.run.settings),
                                        DetectorParameters{outcome.setting.blur, outcome.setting.threshold}};
        if (const QString error = SaveInspectionProfile(options.saveProfile, profile); !error.isEmpty()) {
            std::fprintf(stderr, "vistrel-inspect tune: %s\n", qUtf8Printable(error));
            return kFailure;
        }
        std::printf("Profile written to %s.\n", qUtf8Printable(options.saveProfile));
    }
    // A failed final flush, or an earlier error on standard output, turns success into status 1,
    // so output lost to a full disk or closed pipe is not reported as success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kFailure;
    return kSeparated;
}

}  // namespace vistrel::inspect
