// The default verdict on real pictures that nobody here made: flat fields of telescope
// cameras with dust, a camera looking into an integrating sphere, back-lit glass with
// labelled spots. They live in the shared folder beside the checkout and are never copied
// into the repository; without them the tests skip.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "Inspection.h"
#include "PictureLoader.h"

namespace vistrel {
namespace {

QString RealPicture(const char* name) { return QStringLiteral(VISTREL_REAL_PICTURES "/") + name; }

InspectionResult InspectDefault(const QString& path) {
    QImage picture = LoadPicture(path);
    return InspectFrame(ViewOfImage(picture), 251, 2, InspectionSettings{});
}

#define REQUIRE_REAL_PICTURES()                                                                               \
    if (!QFileInfo::exists(RealPicture("README.md")))                                                         \
    GTEST_SKIP() << "the real pictures are not at " VISTREL_REAL_PICTURES " (shared folder beside the checkout)"

// Labelled spots of a back-lit glass picture: rectangles (YOLO: class cx cy w h, as
// fractions of the picture) in reference/<name>.labels_rect.txt.
std::vector<QRectF> Labels(const char* name, QSize size) {
    std::vector<QRectF> labels;
    QFile file(RealPicture("reference/") + name + ".labels_rect.txt");
    if (!file.open(QIODevice::ReadOnly)) return labels;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 5) continue;
        const double cx = f[1].toDouble() * size.width(), cy = f[2].toDouble() * size.height();
        const double w = f[3].toDouble() * size.width(), h = f[4].toDouble() * size.height();
        labels.push_back(QRectF(cx - w / 2, cy - h / 2, w, h));
    }
    return labels;
}

QRectF Box(const Blemish& b) { return QRectF(b.left, b.top, b.width, b.height); }

TEST(RealPictures, EveryLabelledSpotOnGlassCountsAndLittleElse) {
    REQUIRE_REAL_PICTURES();
    for (const char* name : {"agdd_glass_backlit_14113039290", "agdd_glass_backlit_14113065160",
                             "agdd_glass_backlit_14113062630"}) {
        const InspectionResult r = InspectDefault(RealPicture(name) + ".png");
        const std::vector<QRectF> labels = Labels(name, QSize(r.width, r.height));
        ASSERT_GE(labels.size(), 4u) << name;
        for (const QRectF& label : labels) {
            const bool found = std::any_of(r.blemishes.begin(), r.blemishes.end(), [&](const Blemish& b) {
                return b.counted && Box(b).intersects(label);
            });
            EXPECT_TRUE(found) << name << ": the spot labelled at " << label.center().x() << ", " << label.center().y();
        }
        int elsewhere = 0;
        for (const Blemish& b : r.blemishes)
            if (b.counted && std::none_of(labels.begin(), labels.end(), [&](const QRectF& l) { return Box(b).intersects(l); }))
                ++elsewhere;
        EXPECT_LE(elsewhere, 12) << name;
        EXPECT_EQ(r.verdict, Verdict::Fail) << name;
    }
}

TEST(RealPictures, TheNearCleanSphereCountsItsSpeckAndAtMostTwoOthers) {
    REQUIRE_REAL_PICTURES();
    const InspectionResult r = InspectDefault(RealPicture("picam_sphere_flat_near_clean.png"));
    int others = 0;
    bool speck = false;
    for (const Blemish& b : r.blemishes) {
        if (!b.counted) continue;
        if (Box(b).adjusted(-3, -3, 3, 3).contains(QPointF(110, 375)))
            speck = true;
        else
            ++others;
    }
    EXPECT_TRUE(speck) << "the speck at about (110, 375)";
    EXPECT_LE(others, 2);
}

TEST(RealPictures, DustyFlatsFailWithATellingCount) {
    REQUIRE_REAL_PICTURES();
    const struct {
        const char* name;
        int least, most;
    } cases[] = {{"nickel_flat_R_master.png", 10, 300},
                 {"nickel_flat_V_master.png", 10, 300},
                 {"solar_median_flat_dusty.png", 100, 400}};
    for (const auto& c : cases) {
        const InspectionResult r = InspectDefault(RealPicture(c.name));
        EXPECT_EQ(r.verdict, Verdict::Fail) << c.name;
        EXPECT_GE(r.counted, c.least) << c.name;
        EXPECT_LE(r.counted, c.most) << c.name;
    }
    // The I band's flat is brighter than the default exposure window allows: it is judged
    // invalid before its blemishes; with the window widened it fails like the others.
    QImage picture = LoadPicture(RealPicture("nickel_flat_I_master.png"));
    InspectionSettings wide;
    wide.criteria.levelMax = 250;
    const InspectionResult i = InspectFrame(ViewOfImage(picture), 251, 2, wide);
    EXPECT_EQ(i.verdict, Verdict::Fail);
    EXPECT_GE(i.counted, 10);
    EXPECT_LE(i.counted, 300);
}

TEST(RealPictures, OurSamplesAreJudgedAsTheyLook) {
    const struct {
        const char* name;
        Verdict verdict;
    } cases[] = {{"lens-clean.png", Verdict::Pass}, {"lens-dust.png", Verdict::Fail}, {"lens-scratches.png", Verdict::Fail}};
    for (const auto& c : cases) {
        const InspectionResult r = InspectDefault(QStringLiteral(VISTREL_SAMPLES_DIR "/") + c.name);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
    }
}

}  // namespace
}  // namespace vistrel
