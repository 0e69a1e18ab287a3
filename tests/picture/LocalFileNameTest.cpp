// File names that are not UTF-8 keep their bytes from the file system to the loader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include "LocalFileName.h"
#include "PictureLoader.h"

namespace vistrel {
namespace {

TEST(LocalFileName, BytesGoBackToTheSameBytesAndUtf8ReadsAsQtReadsIt) {
    const QByteArray names[] = {
        "plain.png",
        "caf\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F.png",  // UTF-8
        "\xF0\x9F\x93\xB7.png",                      // beyond the basic plane
        "lat\xE9.png",                               // Latin-1
        "\xFF\xFE\x80 \xC3",                         // stray and cut-short bytes
        "\xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",    // surrogate, overlong, beyond U+10FFFF
    };
    for (const QByteArray& bytes : names) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytes);
        if (QString::fromUtf8(bytes).toUtf8() == bytes) {
            EXPECT_EQ(name, QString::fromUtf8(bytes));
        }
    }
    EXPECT_EQ(DecodeFileName("lat\xE9.png"), QStringLiteral("lat") + QChar(0xDCE9) + QStringLiteral(".png"));
}

class LocalFileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        raw = QFile::encodeName(dir.path()) + "/lat\xE9.png";
        QImage picture(5, 4, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // Written through the bytes themselves: Qt's own names cannot reach this file.
        QFile file;
        FILE* out = std::fopen(raw.constData(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(file.open(out, QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&file, "png"));
        file.close();
        std::fclose(out);
    }
    QTemporaryDir dir;
    QByteArray raw;
};

TEST_F(LocalFileNameTest, NameFromTheArgumentsTheDialogOrADropLoadsThePicture) {
    ASSERT_FALSE(QFile::exists(QFile::decodeName(raw))) << "Qt's own decoding loses the name";
    const struct {
        const char* from;
        QString name;
    } cases[] = {
        {"command line", DecodeFileName(raw)},
        {"open dialog", ResolveDecodedFileName(QFile::decodeName(raw))},
        {"drop", LocalFileOfUrl(QUrl::fromEncoded("file://" + raw.toPercentEncoding("/")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.name, DecodeFileName(raw));
        EXPECT_TRUE(FileNameExists(c.name));
        EXPECT_EQ(LoadPicture(c.name).size(), QSize(5, 4));
    }
}

TEST_F(LocalFileNameTest, NamesThatExistOrCannotBeToldApartStayAsTheyAre) {
    const QString plain = dir.filePath("plain.png");
    EXPECT_EQ(ResolveDecodedFileName(plain), plain);
    // Two entries that Qt shows under the same name: neither is guessed.
    FILE* other = std::fopen((QFile::encodeName(dir.path()) + "/lat\xE8.png").constData(), "wb");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    const QString shown = QFile::decodeName(raw);
    EXPECT_EQ(ResolveDecodedFileName(shown), shown);
    EXPECT_FALSE(FileNameExists(shown));
    EXPECT_EQ(LocalFileOfUrl(QUrl(QStringLiteral("https://example.invalid/a.png"))), QString());
}

}  // namespace
}  // namespace vistrel
