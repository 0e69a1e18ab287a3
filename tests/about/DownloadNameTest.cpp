// The name rules of the update download: the free name beside existing files and the
// short form of a long name in messages.
#include <QSet>
#include <gtest/gtest.h>

#include "DownloadName.h"
#include "QStringPrinter.h"

namespace vistrel {
namespace {

TEST(DownloadName, ATakenNameGetsTheFirstFreeNumberBeforeItsExtension) {
    const struct {
        const char* name;
        QStringList taken;
        const char* free;
    } cases[] = {
        {"update.bin", {}, "update.bin"},
        {"update.bin", {"update.bin"}, "update (1).bin"},
        {"update.bin", {"update.bin", "update (1).bin", "update (2).bin"}, "update (3).bin"},
        {"update.bin", {"update.bin", "update (2).bin"}, "update (1).bin"},
        {"Vistrel-4.0.tar.gz", {"Vistrel-4.0.tar.gz"}, "Vistrel-4.0 (1).tar.gz"},
        {"v.4.0.zip", {"v.4.0.zip"}, "v.4.0 (1).zip"},
        {"README", {"README"}, "README (1)"},
        {".hidden", {".hidden"}, ".hidden (1)"},
        {"name.", {"name."}, "name (1)."},
        {"%1 %2.ini", {"%1 %2.ini"}, "%1 %2 (1).ini"},  // no text is taken as a placeholder
    };
    for (const auto& c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        EXPECT_EQ(FreeFileName(QString::fromUtf8(c.name), [&](const QString& n) { return taken.contains(n); }),
                  QString::fromUtf8(c.free))
            << c.name;
    }
    EXPECT_EQ(FreeFileName(QStringLiteral("x"), [](const QString&) { return true; }), QString());
}

TEST(DownloadName, LongNamesAreShortenedInTheMiddle) {
    const QString face = QStringLiteral("\U0001F600");  // two UTF-16 units
    const struct {
        QString name;
        int maxChars;
        QString shown;
    } cases[] = {
        {QStringLiteral("short.bin"), 64, QStringLiteral("short.bin")},
        {QString(64, u'a'), 64, QString(64, u'a')},
        {QString(65, u'a'), 64, QString(41, u'a') + QStringLiteral("...") + QString(20, u'a')},
        {QString(100, u'a') + QStringLiteral(".tar.gz"), 64,
         QString(41, u'a') + QStringLiteral("...") + QString(13, u'a') + QStringLiteral(".tar.gz")},
        {QString(20, u'a') + QStringLiteral(".") + QString(60, u'e'), 30,
         QString(18, u'a') + QStringLiteral("...") + QString(9, u'e')},  // a long extension is cut too
        // A surrogate pair is never split: the cut moves before it.
        {QString(40, u'a') + face + QString(13, u'b'), 45,
         QString(28, u'a') + QStringLiteral("...") + QString(13, u'b')},
        {QString(27, u'a') + face + QString(40, u'b'), 45,
         QString(27, u'a') + QStringLiteral("...") + QString(14, u'b')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElidedFileName(c.name, c.maxChars), c.shown) << c.name.toStdString();
        EXPECT_LE(ElidedFileName(c.name, c.maxChars).size(), c.maxChars);
    }
}

}  // namespace
}  // namespace vistrel
