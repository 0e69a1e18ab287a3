// The tuning over picture files: every picture through every run on workers, a picture
// that cannot be read stopping the run or left out as asked, and a cancel that stops it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <random>

#include "SampleTuning.h"

namespace vistrel {
namespace {

// A small lens field, level 180 with a little noise; `spotted`: a dark spot 5 pixels
// across and 30 levels deep.
QImage Lens(unsigned seed, bool spotted) {
    // Equal red, green and blue make a gray picture, and a generator seeded per picture writes the
    // same pixels on every run.
    QImage picture(160, 120, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            double level = 180 + noise(rng);
            // The spot takes the pixels whose centres lie within 2.5 of (40.5 + 20 * (seed % 4),
            // 60.5), about 5 across. The spotted seeds 10, 11 and 12 give x of 80.5, 100.5 and
            // 40.5, so each spotted picture has its spot in a different place.
            if (spotted && std::hypot(x + 0.5 - 40.5 - 20 * (seed % 4), y + 0.5 - 60.5) <= 2.5) level -= 30;
            // std::lround returns long, so the bounds are written 0L and 255L for std::clamp to
            // take one type.
            const int gray = int(std::clamp(std::lround(level), 0L, 255L));
            picture.setPixel(x, y, qRgb(gray, gray, gray));
        }
    return picture;
}

// Each test gets a fresh temporary folder with three clean pictures (seeds 0 to 2), three spotted
// ones (seeds 10 to 12), and broken.png, which holds text rather than image data.
class SampleTuningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (int i = 0; i < 3; ++i) {
            ok << Write(QString("ok-%1.png").arg(i), Lens(unsigned(i), false));
            ng << Write(QString("ng-%1.png").arg(i), Lens(unsigned(10 + i), true));
        }
        // broken.png is written only once, and Broken() hands out the same path wherever a case
        // puts it.
        QFile broken(folder.filePath("broken.png"));
        EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    QString Write(const QString& name, const QImage& picture) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    QString Broken() const { return folder.filePath("broken.png"); }

    QTemporaryDir folder;
    QStringList ok, ng;
};

TEST_F(SampleTuningTest, AnUnreadablePictureStopsTheRunOrIsLeftOutAsAsked) {
    struct Case {
        bool stopAtUnreadable;
        bool brokenIsOk;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stopAtUnreadable << ", broken OK " << c.brokenIsOk);
        QStringList okFiles = ok, ngFiles = ng;
        (c.brokenIsOk ? okFiles : ngFiles).insert(1, Broken());
        SampleTuning tuning(InspectionSettings{}, DefaultTuningGrid(), okFiles, ngFiles);
        // Picture indices count the OK files first and then the NG files. Broken in the OK list
        // sits at 1; in the NG list it sits at 3 OK files plus 1, which is 4.
        const int broken = c.brokenIsOk ? 1 : int(okFiles.size()) + 1;
        SampleTuningOptions options;
        options.jobs = 2;
        options.stopAtUnreadable = c.stopAtUnreadable;
        std::vector<int> shown;
        const Qt::HANDLE caller = QThread::currentThreadId();
        bool onCaller = true;
        // The callback records each progress count and whether it ran on this thread; the two
        // worker jobs must not call it themselves.
        const bool done = tuning.Run(options, [&](int n) {
            shown.push_back(n);
            onCaller = onCaller && QThread::currentThreadId() == caller;
        });
        EXPECT_TRUE(onCaller) << "progress is reported on the calling thread";
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(tuning.Unreadable(), std::vector<int>{broken});
        EXPECT_NE(tuning.Pictures()[std::size_t(broken)].error.find("Loading bitmap failed"), std::string::npos);
        EXPECT_EQ(tuning.StoppedAtUnreadable(), c.stopAtUnreadable);
        if (c.stopAtUnreadable) {
            EXPECT_FALSE(done);
            continue;
        }
        ASSERT_TRUE(done);
        ASSERT_FALSE(shown.empty());
        // Seven is 3 clean plus 3 spotted plus the broken one, which counts as done even though it
        // is left out.
        EXPECT_EQ(shown.back(), 7) << "every picture is done, the one left out too";
        ASSERT_TRUE(tuning.BothSidesRead());
        const TuningOutcome outcome = tuning.Finish();
        ASSERT_TRUE(outcome.separated);
        ASSERT_EQ(outcome.samples.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            const TunedSample& sample = outcome.samples[std::size_t(i)];
            EXPECT_EQ(sample.absent, i == broken) << i;
            // Every picture that was read must be judged as its side says: OK pictures pass and NG
            // pictures fail.
            if (!sample.absent) EXPECT_EQ(sample.result.verdict, sample.ok ? Verdict::Pass : Verdict::Fail) << i;
        }
    }
}

TEST_F(SampleTuningTest, ACancelStopsTheRunAndASideWithNothingReadIsSaid) {
    SampleTuning cancelled(InspectionSettings{}, DefaultTuningGrid(), ok, ng);
    // The flag is already set before Run starts, so no picture may be reported done.
    const std::atomic<bool> cancel{true};
    int shown = 0;
    EXPECT_FALSE(cancelled.Run(SampleTuningOptions{}, [&](int n) { shown = n; }, &cancel));
    EXPECT_EQ(shown, 0) << "no picture is done once cancelled";

    // The only OK picture cannot be read. With stopAtUnreadable off, Run still completes, but the
    // OK side has nothing read.
    SampleTuning unread(InspectionSettings{}, DefaultTuningGrid(), {Broken()}, ng);
    SampleTuningOptions options;
    options.stopAtUnreadable = false;
    EXPECT_TRUE(unread.Run(options, nullptr));
    EXPECT_FALSE(unread.BothSidesRead());
}

}  // namespace
}  // namespace vistrel
