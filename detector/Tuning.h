#pragma once
// Tuning from golden samples: the setting that passes every OK picture and fails every NG
// one with the widest margin.
//
// The sweep runs the detector once per picture and (blur, threshold), measuring every
// blemish of the polarities tried (InspectFrame with RunSettings()). Everything else it
// tries (polarity, smallest area, and the counting rule with its line) is decided from
// that one result's measures, as Recount would decide it.
//
// A counting rule compares one measure of a blemish, its strength, with a line: auto, the
// clearance (1 is just clear of the noise); contrast, the gray levels below its
// surroundings; depth, that contrast in percent of them. For a given picture, setting and
// rule, the verdict turns on one number, its deciding strength: with no more than N
// blemishes allowed, the (N+1)-th strongest that is large enough (the larger of the
// centre's and the outer region's with a zone), or the strongest larger than the largest
// area allowed. The picture fails exactly when that strength reaches the line.
//
// The margin is measured on a log scale, in the rule's own units: for an NG picture,
// ln(deciding strength / line), how far its deciding blemish stands above the line; for an
// OK picture, ln(line / its deciding strength), how far its strongest candidate stays
// below. A picture without any candidate is taken to have one just short of the
// detector's threshold (threshold gray levels of contrast, that in percent of the mean
// level, or in clearance threshold / (kNoiseSigmas x noise)): a line below what the
// threshold already rules out is no safety. A setting's margin is its worst picture's;
// contrast and depth lines are placed where the two sides' margins are equal. Of settings
// whose margins lie within 1 % of each other, the one tried first is chosen (the grid's
// order: its first blur and threshold, dark blemishes, smaller areas, auto first).

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

enum class CountingRule { Auto, Contrast, Depth };
const char* CountingRuleName(CountingRule rule);  // "auto", "contrast", "depth"

// The measure of `b` that `rule` compares with its line: its clearance, contrast or depth.
double StrengthOf(const Blemish& b, CountingRule rule);
// Whether `b` is one of the blemishes `polarity` looks for.
bool OfPolarity(const Blemish& b, Polarity polarity);

// What a sweep tries.
struct TuningGrid {
    std::vector<int> blurs;
    std::vector<int> thresholds;
    std::vector<Polarity> polarities;
    std::vector<long> minAreas;  // ascending
    std::vector<CountingRule> rules;
    // A line given instead of the one the sweep places (contrast in gray levels, depth in
    // percent).
    std::optional<double> contrastLine, depthLine;
};

// The grid tried unless told otherwise: blur 251, 6 and 3, threshold 2, 4 and 8, dark,
// both and light blemishes, smallest areas from 1 to 50 pixels, and each rule.
TuningGrid DefaultTuningGrid();

struct TuningRun {
    int blur = 0;
    int threshold = 0;
};

struct TuningSetting {
    int blur = 0;
    int threshold = 0;
    Polarity polarity = Polarity::Dark;
    long minArea = 1;
    CountingRule rule = CountingRule::Auto;
    double line = 1;  // clearance, gray levels or percent

    // The counting settings that count as this setting does.
    CountingSettings Counting() const;
    // `base` with this setting's counting and smallest area.
    InspectionSettings Applied(const InspectionSettings& base) const;
};

// One picture under the chosen setting.
struct TunedSample {
    bool ok = true;        // an OK sample (else NG)
    bool invalid = false;  // the picture check refuses it whatever the setting
    bool absent = false;   // left out (TuningSweep::Leave): no result, no margin
    // Its result recounted and judged under the setting. Only the blemishes that count in
    // some setting the sweep could choose are kept in it.
    InspectionResult result;
    double strength = 0;   // its deciding strength, 0 when it has no candidate
    double x = 0, y = 0;   // where that blemish lies
    double margin = 0;     // on the log scale; positive when judged right
};

struct TuningOutcome {
    bool separated = false;
    // The chosen setting; when none separates, the one that judges the most pictures right.
    TuningSetting setting;
    double margin = 0;        // the setting's margin, natural log (separated only)
    int weakestOk = -1;       // the samples that decide the margin on each side (-1: none)
    int weakestNg = -1;
    std::vector<TunedSample> samples;  // separated: every sample under the chosen setting
    // Not separated: the samples the closest setting judges wrong, the samples no setting
    // judges right, and pairs (OK, NG) that no setting judges right together.
    std::vector<int> wrong;
    std::vector<int> neverRight;
    std::vector<std::pair<int, int>> conflicts;
};

// A sweep over `okCount` OK samples (numbered 0..okCount-1) and `ngCount` NG samples
// (numbered after them). Add takes the results of the runs, from any thread: every OK
// sample's results must be in before the first NG sample's.
class TuningSweep {
public:
    TuningSweep(const InspectionSettings& base, TuningGrid grid, int okCount, int ngCount);
    ~TuningSweep();

    const std::vector<TuningRun>& Runs() const { return runs_; }
    // The settings each run inspects with: the base criteria and zone, every blemish of
    // the polarities tried measured, none left out for its area.
    InspectionSettings RunSettings() const;

    // The result of inspecting sample `sample` in run `run`. Throws std::logic_error for an
    // NG sample while an OK sample's result is missing.
    void Add(int sample, int run, InspectionResult result);

    // Leaves sample `sample` out (its picture could not be read): it is judged by no
    // setting, and takes the place of its results. Same rule of order as Add.
    void Leave(int sample);

    // Chooses the setting once every result is in. At least one OK and one NG sample must
    // have results.
    TuningOutcome Finish();

private:
    struct Summary;  // what is kept of one result
    const std::vector<double>& OkCeiling(int run);
    // The margin and the line of a setting, from the summaries (false: not separating).
    struct Placed;
    Placed Place(int run, int polarity, int area, int rule) const;

    InspectionSettings base_;
    TuningGrid grid_;
    int okCount_, ngCount_;
    std::vector<TuningRun> runs_;
    std::vector<Summary> summaries_;  // [sample * runs + run]
    std::mutex mutex_;
    bool okComplete_ = false;
    // Per run, [polarity][area][rule]: the OK samples' largest deciding strength.
    std::vector<std::vector<double>> okCeilings_;
};

}  // namespace vistrel
