/*
 * Turns detector results into a chosen setting. Add reduces each (sample, run) result to a
 * Summary: for every polarity, smallest area and rule it holds the picture's deciding strength,
 * plus only the blemishes that could still count. Summaries sit in summaries_ at sample * runs +
 * run and are written under mutex_ from any thread. The first NG result builds okCeilings_ from
 * the OK summaries, which is why every OK result must come first; NG pictures use those ceilings
 * to drop blemishes. Leave stores an absent summary in each run's slot instead. Finish walks every
 * candidate setting in grid order, has Place put its line and margin, and keeps the widest
 * separating one, else the closest one with its conflicts.
 */
#include "Tuning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

#include "BlemishCounting.h"
#include "DetectorParameters.h"
#include "Inspection.h"

namespace vistrel {

namespace {

// One entry per CountingRule, indexed by the enum's value (Auto 0, Contrast 1, Depth 2), in floor
// and in each polarity and area block of deciding.
constexpr int kRules = 3;
// Stands for no NG strength yet and for unbounded margins; comparisons and std::log handle it
// without special cases.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Margins closer than this (1 %) are taken as equal: the setting tried first wins, so that
// noise in the last digits does not pull the choice away from the usual values.
constexpr double kEqualMargins = 0.01;

// The range of the lines the sweep places, and the steps they are rounded to.
struct LineRange {
    // least is also the lowest OK strength the line is placed from, so an OK side with no
    // candidate still yields a finite geometric mean.
    double least, most, step;
};
constexpr LineRange kContrastLines{0.5, 255, 0.1};
constexpr LineRange kDepthLines{0.05, 100, 0.01};


// A picture's deciding strength under one setting, and the blemish it comes from.
struct Deciding {
    double strength = 0;
    // -1 means no blemish decides: the picture has fewer than N+1 candidates and none too large,
    // so strength stays 0.
    int blemish = -1;
};

// The k strongest blemishes seen so far (a min-heap: its top is the k-th strongest).
class Strongest {
public:
    // Built with k = allowed + 1, so KthStrongest is the blemish that would make one too many. For
    // example, with maxCentre 2 and strengths 5, 4, 3 and 1 added, the heap keeps 5, 4 and 3, and
    // the deciding strength is 3.
    explicit Strongest(std::size_t k) : k_(k) {}
    void Add(double strength, int blemish) {
        if (heap_.size() < k_) {
            heap_.push({strength, blemish});
        } else if (strength > heap_.top().first) {
            heap_.pop();
            heap_.push({strength, blemish});
        }
    }
    // The k-th strongest, when there are k.
    Deciding KthStrongest() const {
        // Fewer than k entries means the limit is not exceeded; the k_ == 0 test keeps top() off
        // an empty heap.
        if (heap_.size() < k_ || k_ == 0) return {};
        return {heap_.top().first, heap_.top().second};
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        // Walks a copy, so the heap keeps growing across the area steps of Add.
        auto copy = heap_;
        for (; !copy.empty(); copy.pop()) visit(copy.top().second);
    }

private:
    using Entry = std::pair<double, int>;
    std::size_t k_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
};

// On equal strengths a is kept, so the earlier argument wins.
Deciding Stronger(Deciding a, Deciding b) { return b.strength > a.strength ? b : a; }

}  // namespace

struct TuningSweep::Summary {
    // Set by Add and Leave; the first NG Add, Leave of an NG sample and Finish all throw while any
    // needed slot lacks it.
    bool filled = false;
    bool invalid = false;
    bool absent = false;  // left out: judged by no setting
    // Indexed by rule; Place and Finish use max(deciding strength, floor) on the OK side only.
    double floor[kRules] = {};  // the strength taken for a picture without a candidate
    struct Entry {
        double strength = 0;
        double x = 0, y = 0;
    };
    // Entry for polarity p, area a, rule r at (p * areas + a) * kRules + r, the same layout as
    // okCeilings_.
    std::vector<Entry> deciding;  // [polarity][area][rule]
    InspectionResult kept;        // the blemishes that can count in a setting that may be chosen
};

struct TuningSweep::Placed {
    // The defaults stand for a setting that does not separate, whose margin loses to any other.
    bool separated = false;
    double line = 1;
    double margin = -kInfinity;
    int weakestOk = -1, weakestNg = -1;
};

const char* CountingRuleName(CountingRule rule) {
    switch (rule) {
    case CountingRule::Auto: return "auto";
    case CountingRule::Contrast: return "contrast";
    case CountingRule::Depth: return "depth";
    }
    // Reached only for a value outside the three named rules.
    return "auto";
}

double StrengthOf(const Blemish& b, CountingRule rule) {
    switch (rule) {
    case CountingRule::Auto: return b.clearance;
    case CountingRule::Contrast: return b.contrast;
    case CountingRule::Depth: return b.depthPercent;
    }
    return 0;
}

bool OfPolarity(const Blemish& b, Polarity polarity) {
    return polarity == Polarity::Both || b.light == (polarity == Polarity::Light);
}

// The order of each list is the preference order Finish uses on near-equal margins: the first run
// is blur kDefaultBlur with threshold 2, then dark before both before light, and auto first.
TuningGrid DefaultTuningGrid() {
    TuningGrid grid;
    grid.blurs = {kDefaultBlur, 6, 3};
    grid.thresholds = {2, 4, 8};
    grid.polarities = {Polarity::Dark, Polarity::Both, Polarity::Light};
    grid.minAreas = {1, 2, 3, 5, 8, 12, 20, 30, 50};
    grid.rules = {CountingRule::Auto, CountingRule::Contrast, CountingRule::Depth};
    return grid;
}

CountingSettings TuningSetting::Counting() const {
    // Starts from CountingSettings' defaults, so Auto counts exactly as RunSettings measured.
    CountingSettings counting;
    counting.polarity = polarity;
    switch (rule) {
    case CountingRule::Auto: break;
    case CountingRule::Contrast: counting.minContrast = line; break;
    case CountingRule::Depth:
        // Depth clears minContrast to 0 and places its line in minDepthPercent.
        counting.minContrast = 0.0;
        counting.minDepthPercent = line;
        break;
    }
    return counting;
}

InspectionSettings TuningSetting::Applied(const InspectionSettings& base) const {
    InspectionSettings settings = base;
    settings.counting = Counting();
    settings.criteria.minArea = minArea;
    return settings;
}

TuningSweep::TuningSweep(const InspectionSettings& base, TuningGrid grid, int okCount, int ngCount)
    : base_(base), grid_(std::move(grid)), okCount_(okCount), ngCount_(ngCount) {
    // Every kind needs at least one value: runs_, the deciding layout and the candidate loop all
    // multiply by these counts.
    if (grid_.blurs.empty() || grid_.thresholds.empty() || grid_.polarities.empty() || grid_.minAreas.empty() ||
        grid_.rules.empty())
        throw std::invalid_argument("a tuning grid needs a value of each kind");
    // Add's walk from the largest area down and its upper_bound both rely on ascending smallest
    // areas.
    std::sort(grid_.minAreas.begin(), grid_.minAreas.end());
    // Run index = blur index * thresholds + threshold index, so all thresholds of the first blur
    // come first.
    for (int blur : grid_.blurs)
        for (int threshold : grid_.thresholds) runs_.push_back({blur, threshold});
    // One default, unfilled Summary per sample and run.
    summaries_.resize(std::size_t(okCount_ + ngCount_) * runs_.size());
}

TuningSweep::~TuningSweep() = default;

InspectionSettings TuningSweep::RunSettings() const {
    InspectionSettings settings = base_;
    // Smallest area 1 and default counting, so the runs keep every blemish, and Add can judge any
    // smallest area and line from them.
    settings.criteria.minArea = 1;
    settings.counting = CountingSettings{};  // auto: every blemish measured
    const auto tried = [&](Polarity p) {
        return std::find(grid_.polarities.begin(), grid_.polarities.end(), p) != grid_.polarities.end();
    };
    // The run's polarity covers all the polarities tried: for example, Dark and Light in the grid
    // give Both.
    const bool dark = tried(Polarity::Dark) || tried(Polarity::Both);
    const bool light = tried(Polarity::Light) || tried(Polarity::Both);
    settings.counting.polarity = dark && light ? Polarity::Both : light ? Polarity::Light : Polarity::Dark;
    return settings;
}

// Valid only after the first NG Add has built okCeilings_; callers check okComplete_ first.
const std::vector<double>& TuningSweep::OkCeiling(int run) { return okCeilings_[std::size_t(run)]; }

void TuningSweep::Add(int sample, int run, InspectionResult result) {
    // OK samples are numbered before NG ones, so the index alone tells the side.
    const bool ok = sample < okCount_;
    const std::size_t polarities = grid_.polarities.size(), areas = grid_.minAreas.size();
    const auto at = [&](std::size_t p, std::size_t a, int r) { return (p * areas + a) * kRules + std::size_t(r); };
    if (!ok) {
        std::lock_guard lock(mutex_);
        // Built once, under the lock, on the first NG result of any thread: per run and entry, the
        // largest deciding strength of the valid, present OK samples.
        if (!okComplete_) {
            okCeilings_.assign(runs_.size(), std::vector<double>(polarities * areas * kRules, 0.0));
            for (int s = 0; s < okCount_; ++s)
                for (std::size_t r = 0; r < runs_.size(); ++r) {
                    const Summary& summary = summaries_[std::size_t(s) * runs_.size() + r];
                    if (!summary.filled) throw std::logic_error("an NG sample came before every OK sample was in");
                    if (summary.invalid || summary.absent) continue;
                    for (std::size_t i = 0; i < summary.deciding.size(); ++i)
                        okCeilings_[r][i] = std::max(okCeilings_[r][i], summary.deciding[i].strength);
                }
            okComplete_ = true;
        }
    }

    Summary summary;
    summary.invalid = result.verdict == Verdict::Invalid;
    // At least 0.5, so a threshold of 0 still gives a positive floor. For example, threshold 4 on
    // a mean level of 80 gives a depth floor of 100 * 4 / 80 = 5 percent.
    const double threshold = std::max(double(runs_[std::size_t(run)].threshold), 0.5);
    summary.floor[int(CountingRule::Auto)] = threshold / (kNoiseSigmas * std::max(result.level.noise, kLeastNoise));
    summary.floor[int(CountingRule::Contrast)] = threshold;
    // The mean is held at 1 or more, so a black picture yields a finite depth floor.
    summary.floor[int(CountingRule::Depth)] = 100 * threshold / std::max(result.level.mean, 1.0);
    summary.deciding.resize(polarities * areas * kRules);

    const std::vector<Blemish>& blemishes = result.blemishes;
    // Marks blemishes that may count in some choosable setting; only those are kept in the
    // summary.
    std::vector<char> keep(blemishes.size(), 0);
    const InspectionCriteria& criteria = base_.criteria;
    const bool zoned = result.zone.has_value();
    // Without a zone, only the centre heap decides, and its limit is the lower of maxCentre and
    // maxOuter.
    const std::size_t allowedCentre = std::size_t(zoned ? criteria.maxCentre : std::min(criteria.maxCentre, criteria.maxOuter));
    const std::size_t allowedOuter = std::size_t(criteria.maxOuter);

    for (std::size_t p = 0; p < polarities; ++p) {
        // The indices of this polarity's blemishes, largest area first; stable_sort keeps
        // detection order among equal areas.
        std::vector<int> order;
        for (std::size_t i = 0; i < blemishes.size(); ++i)
            if (OfPolarity(blemishes[i], grid_.polarities[p])) order.push_back(int(i));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return blemishes[a].area > blemishes[b].area; });
        // Smallest areas from the largest down: each admits more blemishes.
        std::vector<Strongest> centre, outer;
        std::vector<Deciding> tooLarge(kRules);
        // One heap per rule and region, sized one past the number of blemishes allowed.
        for (int r = 0; r < kRules; ++r) centre.emplace_back(allowedCentre + 1), outer.emplace_back(allowedOuter + 1);
        std::size_t next = 0;
        // Areas are walked from the largest smallest area down, and next never moves back, so each
        // blemish is added once per polarity. For example, with smallest areas 1, 2 and 3 and
        // blemish areas 5, 2 and 1: area 3 admits the 5, area 2 admits the 2, and area 1 admits
        // the 1.
        for (std::size_t a = areas; a-- > 0;) {
            for (; next < order.size() && blemishes[std::size_t(order[next])].area >= grid_.minAreas[a]; ++next) {
                const Blemish& b = blemishes[std::size_t(order[next])];
                for (int r = 0; r < kRules; ++r) {
                    const double strength = StrengthOf(b, CountingRule(r));
                    (b.region == BlemishRegion::Outer ? outer : centre)[std::size_t(r)].Add(strength, order[next]);
                    // Any admitted blemish above maxArea fails the picture whatever the count, so
                    // the strongest one is a candidate on its own.
                    if (criteria.maxArea && b.area > *criteria.maxArea)
                        tooLarge[std::size_t(r)] = Stronger(tooLarge[std::size_t(r)], {strength, order[next]});
                }
            }
            for (int r = 0; r < kRules; ++r) {
                // The picture fails on whichever reaches the line first: one too many in the
                // centre, one too large, or, with a zone, one too many in the outer region.
                Deciding d = Stronger(centre[std::size_t(r)].KthStrongest(), tooLarge[std::size_t(r)]);
                if (zoned) d = Stronger(d, outer[std::size_t(r)].KthStrongest());
                Summary::Entry& entry = summary.deciding[at(p, a, r)];
                entry.strength = d.strength;
                // Without a deciding blemish, x and y stay 0.
                if (d.blemish >= 0) entry.x = blemishes[std::size_t(d.blemish)].x, entry.y = blemishes[std::size_t(d.blemish)].y;
                // An OK picture's counted blemishes under a setting that passes it are among
                // these.
                if (ok) {
                    // Marked at every area step, so a blemish later pushed out of a heap by
                    // stronger ones stays kept.
                    centre[std::size_t(r)].ForEach([&](int i) { keep[std::size_t(i)] = 1; });
                    outer[std::size_t(r)].ForEach([&](int i) { keep[std::size_t(i)] = 1; });
                    if (tooLarge[std::size_t(r)].blemish >= 0) keep[std::size_t(tooLarge[std::size_t(r)].blemish)] = 1;
                }
            }
        }
    }
    if (!ok) {
        // A setting that passes every OK picture has its line above their deciding
        // strengths: an NG picture's blemish weaker than those never counts in it.
        const std::vector<double>& ceiling = OkCeiling(run);
        for (std::size_t i = 0; i < blemishes.size(); ++i) {
            const Blemish& b = blemishes[i];
            // The largest smallest area that still admits b. Admitting fewer blemishes never
            // raises a deciding strength, so its ceiling is the lowest among those areas. For
            // example, with areas 1, 2, 3 and 5, a blemish of area 4 uses area 3.
            const auto above = std::upper_bound(grid_.minAreas.begin(), grid_.minAreas.end(), b.area);
            if (above == grid_.minAreas.begin()) continue;  // too small for any smallest area
            const std::size_t a = std::size_t(above - grid_.minAreas.begin()) - 1;
            // Stops once the blemish is marked.
            for (std::size_t p = 0; p < polarities && !keep[i]; ++p)
                if (OfPolarity(b, grid_.polarities[p]))
                    for (int r = 0; r < kRules; ++r)
                        if (StrengthOf(b, CountingRule(r)) > ceiling[at(p, a, r)]) keep[i] = 1;
        }
    }
    std::vector<Blemish> kept;
    for (std::size_t i = 0; i < blemishes.size(); ++i)
        if (keep[i]) kept.push_back(blemishes[i]);
    // kept is copied before result moves, since blemishes refers into result. The summary keeps
    // its verdict, level and zone, with only the kept blemishes.
    summary.kept = std::move(result);
    summary.kept.blemishes = std::move(kept);
    summary.filled = true;

    // Only the store is locked, so threads summarise their results in parallel.
    std::lock_guard lock(mutex_);
    summaries_[std::size_t(sample) * runs_.size() + std::size_t(run)] = std::move(summary);
}

void TuningSweep::Leave(int sample) {
    // The same order rule as Add, but no ceilings are built here; the first NG Add builds them.
    if (sample >= okCount_) {
        std::lock_guard lock(mutex_);
        for (int s = 0; s < okCount_; ++s)
            for (std::size_t r = 0; r < runs_.size(); ++r)
                if (!summaries_[std::size_t(s) * runs_.size() + r].filled)
                    throw std::logic_error("an NG sample came before every OK sample was in");
    }
    Summary summary;
    summary.filled = true;
    summary.absent = true;
    // All-zero entries keep every index valid, though absent summaries are skipped before they are
    // read.
    summary.deciding.resize(grid_.polarities.size() * grid_.minAreas.size() * kRules);
    std::lock_guard lock(mutex_);
    // The sample is left out of every run at once.
    for (std::size_t r = 0; r < runs_.size(); ++r) summaries_[std::size_t(sample) * runs_.size() + r] = summary;
}

TuningSweep::Placed TuningSweep::Place(int run, int p, int a, int rule) const {
    const std::size_t at = (std::size_t(p) * grid_.minAreas.size() + std::size_t(a)) * kRules + std::size_t(rule);
    const auto summaryOf = [&](int sample) -> const Summary& {
        return summaries_[std::size_t(sample) * runs_.size() + std::size_t(run)];
    };
    Placed placed;
    bool okInvalid = false;
    // okStrongest decides whether the line separates; okTaken, raised to the floor, decides the OK
    // margin and where the line goes.
    double okStrongest = 0, okTaken = 0;  // the strongest OK candidate, without and with the floor
    double ngWeakest = kInfinity;
    for (int s = 0; s < okCount_; ++s) {
        const Summary& summary = summaryOf(s);
        if (summary.absent) continue;
        if (summary.invalid) {
            okInvalid = true;
            continue;
        }
        const double strength = summary.deciding[at].strength;
        okStrongest = std::max(okStrongest, strength);
        const double taken = std::max(strength, summary.floor[rule]);
        // weakestOk is the first OK sample with the largest taken strength; later ones replace it
        // only when strictly greater.
        if (taken > okTaken || placed.weakestOk < 0) okTaken = std::max(okTaken, taken), placed.weakestOk = s;
    }
    for (int s = okCount_; s < okCount_ + ngCount_; ++s) {
        const Summary& summary = summaryOf(s);
        // An invalid NG picture fails under any line, so it neither places nor limits the line.
        if (summary.invalid || summary.absent) continue;
        const double strength = summary.deciding[at].strength;
        // The first NG sample with the lowest strength; ties keep the earlier one.
        if (strength < ngWeakest) ngWeakest = strength, placed.weakestNg = s;
    }

    const CountingRule kind = CountingRule(rule);
    if (kind == CountingRule::Auto) {
        // Auto's line stays at a clearance of 1.
        placed.line = 1;
    } else if (kind == CountingRule::Contrast && grid_.contrastLine) {
        placed.line = *grid_.contrastLine;
    } else if (kind == CountingRule::Depth && grid_.depthLine) {
        placed.line = *grid_.depthLine;
    } else {
        // Where both sides' margins are equal, inside (strongest OK, weakest NG], rounded
        // to a tidy value when that stays inside, else to the hundredths the window's
        // settings dialog shows.
        const LineRange range = kind == CountingRule::Contrast ? kContrastLines : kDepthLines;
        // The geometric mean makes the two log margins equal. For example, okTaken 4 and ngWeakest
        // 9 give 6, with ln(6 / 4) = ln(9 / 6) ≈ 0.405. Without NG strengths, the line goes to the
        // top of the range.
        double line = ngWeakest == kInfinity ? range.most : std::sqrt(std::max(okTaken, range.least) * ngWeakest);
        line = std::clamp(std::min(line, ngWeakest), range.least, range.most);
        const double exact = line;
        // Tries the range's step, rounded then rounded up, then hundredths. For example, exact
        // 6.04 with contrast step 0.1 becomes 6.0 when that is above okStrongest and at most
        // ngWeakest.
        for (double step : {range.step, 0.01}) {
            for (double tidy : {std::round(exact / step) * step, std::ceil(exact / step) * step}) {
                if (tidy > okStrongest && tidy <= ngWeakest && tidy >= range.least) {
                    line = tidy;
                    break;
                }
            }
            // Stops after the first step that moved the line; if neither step fits, the exact line
            // stays.
            if (line != exact) break;
        }
        placed.line = line;
    }
    // A picture fails when its strength reaches the line, so OK strengths must lie strictly below
    // it and NG ones at or above it; any invalid OK sample rules the setting out.
    placed.separated = !okInvalid && okStrongest < placed.line && placed.line <= ngWeakest;
    // With no OK strength or floor, the OK side sets no bound; an NG deciding strength of 0 gives
    // -infinity.
    const double okMargin = okTaken > 0 ? std::log(placed.line / okTaken) : kInfinity;
    const double ngMargin = ngWeakest == kInfinity ? kInfinity : ngWeakest > 0 ? std::log(ngWeakest / placed.line) : -kInfinity;
    placed.margin = std::min(okMargin, ngMargin);
    return placed;
}

TuningOutcome TuningSweep::Finish() {
    // Held for the whole choice, so no Add or Leave can change summaries_ meanwhile.
    std::lock_guard lock(mutex_);
    for (const Summary& summary : summaries_)
        if (!summary.filled) throw std::logic_error("a tuning finished before every result was in");
    const int samples = okCount_ + ngCount_;
    const auto summaryOf = [&](int sample, int run) -> const Summary& {
        return summaries_[std::size_t(sample) * runs_.size() + std::size_t(run)];
    };
    const auto indexOf = [&](int p, int a, int rule) {
        return (std::size_t(p) * grid_.minAreas.size() + std::size_t(a)) * kRules + std::size_t(rule);
    };

    // Every setting, the preferred first: the grid's order (the default blur and threshold
    // first, dark blemishes first, auto first), smaller areas first.
    struct Candidate {
        int run, p, a, rule;
    };
    std::vector<Candidate> candidates;
    // Loop order is the preference order: run, then polarity, then area, then rule as listed in
    // the grid.
    for (int run = 0; run < int(runs_.size()); ++run)
        for (int p = 0; p < int(grid_.polarities.size()); ++p)
            for (int a = 0; a < int(grid_.minAreas.size()); ++a)
                for (CountingRule rule : grid_.rules) candidates.push_back({run, p, a, int(rule)});
    const auto settingOf = [&](const Candidate& c, double line) {
        TuningSetting setting;
        setting.blur = runs_[std::size_t(c.run)].blur;
        setting.threshold = runs_[std::size_t(c.run)].threshold;
        setting.polarity = grid_.polarities[std::size_t(c.p)];
        setting.minArea = grid_.minAreas[std::size_t(c.a)];
        setting.rule = CountingRule(c.rule);
        setting.line = line;
        return setting;
    };

    TuningOutcome outcome;
    std::optional<Candidate> best;
    Placed bestPlaced;
    for (const Candidate& c : candidates) {
        const Placed placed = Place(c.run, c.p, c.a, c.rule);
        // Replacing needs a margin more than 0.01 wider in log, about 1 %. For example, 0.405 does
        // not replace an earlier 0.40.
        if (placed.separated && (!best || placed.margin > bestPlaced.margin + kEqualMargins)) best = c, bestPlaced = placed;
    }
    if (best) {
        outcome.separated = true;
        outcome.setting = settingOf(*best, bestPlaced.line);
        outcome.margin = bestPlaced.margin;
        outcome.weakestOk = bestPlaced.weakestOk;
        outcome.weakestNg = bestPlaced.weakestNg;
        const InspectionSettings applied = outcome.setting.Applied(base_);
        // Every sample is reported under the chosen run, recounted from its kept blemishes under
        // the chosen counting and criteria.
        for (int s = 0; s < samples; ++s) {
            const Summary& summary = summaryOf(s, best->run);
            TunedSample sample;
            sample.ok = s < okCount_;
            sample.invalid = summary.invalid;
            sample.absent = summary.absent;
            if (sample.absent) {
                outcome.samples.push_back(std::move(sample));
                continue;
            }
            sample.result = summary.kept;
            Recount(sample.result, applied.counting, applied.criteria);
            const Summary::Entry& deciding = summary.deciding[indexOf(best->p, best->a, best->rule)];
            sample.strength = deciding.strength;
            sample.x = deciding.x, sample.y = deciding.y;
            const double line = bestPlaced.line;
            // The OK margin uses the floor, as Place did; an NG picture with no candidate gets
            // -infinity.
            if (sample.ok)
                sample.margin = std::log(line / std::max(deciding.strength, summary.floor[best->rule]));
            else
                sample.margin = deciding.strength > 0 ? std::log(deciding.strength / line) : -kInfinity;
            outcome.samples.push_back(std::move(sample));
        }
        return outcome;
    }

    // No setting separates them. Which lines a rule may take, and whether a sample is
    // judged right by a line.
    const auto lines = [&](int rule) -> std::pair<double, double> {
        const CountingRule kind = CountingRule(rule);
        // The smallest and largest line a rule may take: auto only 1, a pinned line only itself,
        // otherwise its LineRange.
        if (kind == CountingRule::Auto) return {1, 1};
        const std::optional<double> pinned = kind == CountingRule::Contrast ? grid_.contrastLine : grid_.depthLine;
        if (pinned) return {*pinned, *pinned};
        const LineRange range = kind == CountingRule::Contrast ? kContrastLines : kDepthLines;
        return {range.least, range.most};
    };
    std::vector<char> everRight(std::size_t(samples), 0);
    // Row-major over OK × NG: OK o and NG n at o * ngCount + (n - okCount).
    std::vector<char> together(std::size_t(okCount_) * std::size_t(ngCount_), 0);
    // One more than any count of wrong samples, so the first candidate always sets
    // outcome.setting.
    std::size_t fewestWrong = std::size_t(samples) + 1;
    for (const Candidate& c : candidates) {
        const auto [least, most] = lines(c.rule);
        const std::size_t at = indexOf(c.p, c.a, c.rule);
        const auto strength = [&](int s) { return summaryOf(s, c.run).deciding[at].strength; };
        const auto invalid = [&](int s) { return summaryOf(s, c.run).invalid; };
        const auto absent = [&](int s) { return summaryOf(s, c.run).absent; };
        for (int s = 0; s < samples; ++s) {
            if (absent(s)) {
                everRight[std::size_t(s)] = 1;  // neither named nor paired
                continue;
            }
            // An OK picture is right under some line if it is valid and its strength lies below
            // the highest line; an NG picture is right if it is invalid or its strength is
            // positive and reaches the lowest line.
            const bool right = s < okCount_ ? !invalid(s) && strength(s) < most
                                            : invalid(s) || (strength(s) >= least && strength(s) > 0);
            if (right) everRight[std::size_t(s)] = 1;
        }
        for (int o = 0; o < okCount_; ++o)
            for (int n = okCount_; n < samples; ++n) {
                if (absent(o) || absent(n)) {
                    together[std::size_t(o) * std::size_t(ngCount_) + std::size_t(n - okCount_)] = 1;
                    continue;
                }
                // Both are right under one line when strength(o) < line ≤ strength(n) for a line
                // in range; an invalid NG is right under any line, so only the OK side must fit.
                const bool both = !invalid(o) && (invalid(n) ? strength(o) < most
                                                             : strength(o) < strength(n) && strength(n) >= least &&
                                                                   strength(o) < most && strength(n) > 0);
                if (both) together[std::size_t(o) * std::size_t(ngCount_) + std::size_t(n - okCount_)] = 1;
            }
        // The closest setting: the line that judges the most samples right, among the
        // lines at an NG sample's deciding strength (or the one line there is).
        std::vector<double> tried = {least};
        if (least != most)
            for (int n = okCount_; n < samples; ++n)
                if (!absent(n) && strength(n) >= least && strength(n) <= most) tried.push_back(strength(n));
        for (double line : tried) {
            std::vector<int> wrong;
            for (int s = 0; s < samples; ++s) {
                if (absent(s)) continue;
                // The same test as separation: a positive strength at or above the line fails.
                const bool fails = strength(s) >= line && strength(s) > 0;
                const bool right = s < okCount_ ? !invalid(s) && !fails : invalid(s) || fails;
                if (!right) wrong.push_back(s);
            }
            // Strictly fewer: on ties, the earlier candidate and the earlier line stay.
            if (wrong.size() < fewestWrong) {
                fewestWrong = wrong.size();
                outcome.setting = settingOf(c, line);
                outcome.wrong = std::move(wrong);
            }
        }
    }
    for (int s = 0; s < samples; ++s)
        if (!everRight[std::size_t(s)]) outcome.neverRight.push_back(s);
    // Pairs where each is right under some setting, but no setting and line judges both right.
    for (int o = 0; o < okCount_; ++o)
        for (int n = okCount_; n < samples; ++n)
            if (everRight[std::size_t(o)] && everRight[std::size_t(n)] &&
                !together[std::size_t(o) * std::size_t(ngCount_) + std::size_t(n - okCount_)])
                outcome.conflicts.emplace_back(o, n);
    return outcome;
}

}  // namespace vistrel
