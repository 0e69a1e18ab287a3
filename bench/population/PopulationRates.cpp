// The synthetic populations (tests/support/LensPopulation.h) inspected with the default
// settings (or a profile's): the share of clean lenses that pass and of blemished ones that fail, at the
// sizes the population is drawn from (640x480 to 3840x2160) or at one given size. Also
// what each picture needs of the counting rule: the noise deviations its strongest
// blemish stands clear (a clean lens), or its spot (a blemished one), so that the rates
// of other choices of kNoiseSigmas and of the noise floor can be read off. With --write
// DIR it writes the pictures as JPEG files instead (for vistrel-inspect and its tuning).
// Run by hand; not a test.
//
//   population_rates [--clean N] [--blemished N] [--size WxH] [--seed S] [--profile FILE]
//                    [--write DIR]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BlemishCounting.h"
#include "BlemishDetector.h"
#include "BlemishObjects.h"
#include "DetectorParameters.h"
#include "Inspection.h"
#include "LensPopulation.h"
#include "InspectionProfile.h"
#include "PictureLoader.h"

using namespace vistrel;
using vistrel::testing::LensSample;
using vistrel::testing::MakeLensSample;

namespace {

// The noise floors compared: shares of the mean level (BlemishCounting.h's is kLeastNoiseShare).
constexpr double kFloors[] = {0.0, 0.004, 0.006, kLeastNoiseShare, 0.01};
constexpr int kFloorCount = int(std::size(kFloors));
constexpr int kTheFloor = 3;  // kLeastNoiseShare's

struct Needs {
    bool blemished = false;
    Verdict verdict = Verdict::Error;  // with the default settings
    // Noise deviations (kNoiseSigmas that would just count it) of the strongest blemish
    // (clean) or of the spot's (blemished; 0 when the detector marked none there), with
    // each floor.
    double sigmas[kFloorCount] = {};
    double strongestOther[kFloorCount] = {};  // blemished: the strongest blemish away from the spot
    bool strongestAtBorder = false;  // clean: its strongest blemish touches the picture's border band (5 %)
};

bool Covers(const Blemish& b, double x, double y) {
    return x >= b.left - 2 && x <= b.left + b.width + 2 && y >= b.top - 2 && y <= b.top + b.height + 2;
}

Needs Measure(const LensSample& sample, const InspectionProfile& profile) {
    Needs needs;
    needs.blemished = sample.blemished;
    QImage frame = sample.picture.copy();
    needs.verdict = InspectFrame(ViewOfImage(frame), profile.detector.GaussianBlurIdx, profile.detector.ThresholdValue,
                                 profile.inspection)
                        .verdict;

    frame = sample.picture.copy();
    MarkMeasurement measurement;
    measurement.wantGrayPicture = true;
    const InspectionSettings settings;
    std::vector<Blemish> blemishes;
    NoiseEstimate measured;
    DetectBlemishes(ViewOfImage(frame), kDefaultBlur, kDefaultThreshold, settings.zone, measurement, [&] {
        blemishes = BlemishesOf(measurement, settings);
        measured = EstimateNoise(measurement.gray, frame.width(), frame.height(), measurement.zone, 0);
        for (int f = 0; f < kFloorCount; ++f) {
            const double least = kFloors[f] * measurement.levels.mean;
            const NoiseEstimate noise{std::max(measured.pixel, least), std::max(measured.smoothed, least),
                                      std::max(measured.wide, least)};
            CountBlemishes(blemishes, measurement.gray, frame.width(), frame.height(), noise, CountingSettings{}, 1,
                           false);
            for (const Blemish& b : blemishes) {
                const double sigmas = b.clearance * kNoiseSigmas;
                if (sample.blemished && Covers(b, sample.spotX, sample.spotY))
                    needs.sigmas[f] = std::max(needs.sigmas[f], sigmas);
                else if (sample.blemished)
                    needs.strongestOther[f] = std::max(needs.strongestOther[f], sigmas);
                else if (sigmas > needs.sigmas[f]) {
                    needs.sigmas[f] = sigmas;
                    if (f == kTheFloor) {
                        const int bandX = frame.width() / 20, bandY = frame.height() / 20;
                        needs.strongestAtBorder = b.left < bandX || b.top < bandY ||
                                                  b.left + b.width > frame.width() - bandX ||
                                                  b.top + b.height > frame.height() - bandY;
                    }
                }
            }
        }
    });
    return needs;
}

int Option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

const char* TextOption(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

double Percent(int part, int whole) { return whole ? 100.0 * part / whole : 0; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int clean = Option(argc, argv, "--clean", 200), blemished = Option(argc, argv, "--blemished", 200);
    const int seed = Option(argc, argv, "--seed", 1);
    QSize size;
    if (const char* text = TextOption(argc, argv, "--size")) {
        int w = 0, h = 0;
        if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
            std::fprintf(stderr, "population_rates: --size WxH\n");
            return 2;
        }
        size = QSize(w, h);
    }
    if (const char* folder = TextOption(argc, argv, "--write")) {
        QDir().mkpath(folder);
        for (int i = 0; i < clean + blemished; ++i) {
            const bool spot = i >= clean;
            const int index = spot ? i - clean : i;
            const LensSample sample = MakeLensSample(std::uint64_t(seed + index), spot, size);
            const QString name = QString("%1-%2.jpg").arg(spot ? "speck" : "clean").arg(index + 1, 4, 10, QChar('0'));
            QFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(sample.jpeg) != sample.jpeg.size()) {
                std::fprintf(stderr, "population_rates: cannot write %s\n", qUtf8Printable(file.fileName()));
                return 1;
            }
        }
        std::printf("wrote %d clean and %d blemished pictures to %s\n", clean, blemished, folder);
        return 0;
    }

    InspectionProfile profile;
    if (const char* path = TextOption(argc, argv, "--profile")) {
        if (const QString error = LoadInspectionProfile(path, profile); !error.isEmpty()) {
            std::fprintf(stderr, "population_rates: %s\n", qUtf8Printable(error));
            return 2;
        }
    }
    std::vector<Needs> all;
    for (int i = 0; i < clean + blemished; ++i) {
        const bool spot = i >= clean;
        const LensSample sample = MakeLensSample(std::uint64_t(seed + (spot ? i - clean : i)), spot, size);
        all.push_back(Measure(sample, profile));
        const Needs& n = all.back();
        std::fprintf(stderr, "%s %4d %4dx%-4d level %5.1f noise %.2f %% vignette %4.1f %% q %d: %-7s needs %5.2f",
                     spot ? "speck" : "clean", spot ? i - clean + 1 : i + 1, sample.picture.width(),
                     sample.picture.height(), sample.level, sample.noisePercent, sample.vignettePercent,
                     sample.quality, VerdictName(n.verdict), n.sigmas[kTheFloor]);
        if (spot) std::fprintf(stderr, " (others %5.2f)", n.strongestOther[kTheFloor]);
        else if (n.strongestAtBorder) std::fprintf(stderr, " (at the border)");
        std::fprintf(stderr, "\n");
    }

    int pass = 0, fail = 0;
    for (const Needs& n : all) (n.blemished ? fail : pass) += n.blemished ? n.verdict == Verdict::Fail : n.verdict == Verdict::Pass;
    int border = 0, cleanFailing = 0;
    for (const Needs& n : all)
        if (!n.blemished && n.verdict != Verdict::Pass) ++cleanFailing, border += n.strongestAtBorder;
    std::printf("%s: %d of %d clean pass (%.1f %%), %d of %d blemished fail (%.1f %%)\n",
                TextOption(argc, argv, "--profile") ? "the profile's settings" : "default settings", pass, clean,
                Percent(pass, clean), fail, blemished, Percent(fail, blemished));
    std::printf("clean lenses failing: %d, of which %d for a blemish in the picture's border band\n", cleanFailing,
                border);
    // What other choices would give: a clean lens passes when its strongest blemish needs
    // fewer deviations than k; a blemished one fails (for its spot) when its spot needs at least k.
    std::printf("noise floor  k:");
    const double ks[] = {3, 3.5, 4, 4.5, 5, 5.5, 6, 7};
    for (double k : ks) std::printf("  %11.1f", k);
    std::printf("\n");
    for (int f = 0; f < kFloorCount; ++f) {
        std::printf("%5.1f %%      ", 100 * kFloors[f]);
        for (double k : ks) {
            int p = 0, s = 0;
            for (const Needs& n : all) (n.blemished ? s : p) += n.blemished ? n.sigmas[f] >= k : n.sigmas[f] < k;
            std::printf("  %5.1f/%5.1f", Percent(p, clean), Percent(s, blemished));
        }
        std::printf("\n");
    }
    std::printf("(clean pass %% / blemished fail %% by their spot)\n");
    return 0;
}
