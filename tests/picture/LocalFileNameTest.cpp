// File names that are not UTF-8 keep their bytes from the file system to the loader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>

#include "LocalFileName.h"
#include "PictureLoader.h"
#include "WholeFile.h"

namespace vistrel {
namespace {

// Every byte string must survive DecodeFileName followed by EncodeFileName unchanged, including
// bytes that are not UTF-8 at all.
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
        // The condition holds only for valid UTF-8: the Latin-1 byte E9 decodes to U+FFFD, which
        // encodes back as three other bytes, so that name is skipped.
        if (QString::fromUtf8(bytes).toUtf8() == bytes) {
            EXPECT_EQ(name, QString::fromUtf8(bytes));
        }
    }
    // A byte that is not part of valid UTF-8 becomes a lone surrogate, 0xDC00 plus the byte: E9
    // becomes U+DCE9, which is how EncodeFileName gets the byte back.
    EXPECT_EQ(DecodeFileName("lat\xE9.png"), QStringLiteral("lat") + QChar(0xDCE9) + QStringLiteral(".png"));
}

// Each test gets a PNG, 5 × 4 grey, whose name holds the byte E9, and raw keeps that name's full
// path as bytes.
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
        // QFile only wraps the FILE stream here; the stream stays open after file.close() and is
        // closed by fclose.
        ASSERT_TRUE(file.open(out, QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&file, "png"));
        file.close();
        std::fclose(out);
    }
    QTemporaryDir dir;
    QByteArray raw;
};

TEST_F(LocalFileNameTest, NameFromTheArgumentsTheDialogOrADropLoadsThePicture) {
    // QFile::decodeName replaces the stray byte, so the name it gives points at no file.
    ASSERT_FALSE(QFile::exists(QFile::decodeName(raw))) << "Qt's own decoding loses the name";
    const struct {
        const char* from;
        QString name;
    } cases[] = {
        {"command line", DecodeFileName(raw)},
        {"open dialog", ResolveDecodedFileName(QFile::decodeName(raw))},
        {"drop", LocalFileOfUrl(QUrl::fromEncoded("file://" + raw.toPercentEncoding("/")))},
    };
    // A name from any of the three sources must equal the decoded bytes, exist by that name, and
    // load as the 5 × 4 picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.name, DecodeFileName(raw));
        EXPECT_TRUE(FileNameExists(c.name));
        EXPECT_EQ(LoadPicture(c.name).size(), QSize(5, 4));
    }
}

TEST_F(LocalFileNameTest, NamesThatExistOrCannotBeToldApartStayAsTheyAre) {
    const QString plain = dir.filePath("plain.png");
    // A name that exists already is returned unchanged, without looking for another entry.
    EXPECT_EQ(ResolveDecodedFileName(plain), plain);
    // Two entries that Qt shows under the same name: neither is guessed.
    FILE* other = std::fopen((QFile::encodeName(dir.path()) + "/lat\xE8.png").constData(), "wb");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    const QString shown = QFile::decodeName(raw);
    // With lat E8 and lat E9 both shown by Qt as the same name, no single match exists, so the
    // name is returned as given and still names no file.
    EXPECT_EQ(ResolveDecodedFileName(shown), shown);
    EXPECT_FALSE(FileNameExists(shown));
    // A URL that is not a local file gives an empty name.
    EXPECT_EQ(LocalFileOfUrl(QUrl(QStringLiteral("https://example.invalid/a.png"))), QString());
}

TEST(LocalFileName, PrintableNamesEscapeWhatATerminalCannotShow) {
    const struct {
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"plain.png", "plain.png"},
        {"caf\xC3\xA9 \xE6\x98\xA0.png", "caf\xC3\xA9 \xE6\x98\xA0.png"},  // UTF-8 stays
        {"\xF0\x9F\x93\xB7.png", "\xF0\x9F\x93\xB7.png"},
        {"lat\xE8.png", "lat\\xe8.png"},
        {"lat\xE9.png", "lat\\xe9.png"},
        {"dir\xFF/a\xC3", "dir\\xff/a\\xc3"},
        {"two\nlines\x1B[31m\x7F.png", "two\\x0alines\\x1b[31m\\x7f.png"},
        {"c1 \xC2\x85.png", "c1 \\xc2\\x85.png"},
    };
    // Valid UTF-8 passes through; each stray byte and each control character, C0 such as newline
    // and ESC, DEL, or C1 such as U+0085 (bytes C2 85), becomes a lower-case \xNN escape per byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString shown = PrintableFileName(DecodeFileName(c.bytes));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

TEST(WholeFile, NamesThatAreNotUtf8AreWrittenUnderTheirOwnBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/dir\xFF";
    // MakeFolders returns an empty string on success, as do the two write functions below;
    // otherwise they return the error text.
    ASSERT_EQ(MakeFolders(DecodeFileName(folder + "/sub")), QString());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // Two names that Qt's own encoding would write to one file.
    EXPECT_EQ(WritePngWhole(DecodeFileName(folder + "/sub/lat\xE8.png"), picture), QString());
    EXPECT_EQ(WriteFileWhole(DecodeFileName(folder + "/sub/lat\xE9.json"), "{}"), QString());
    // Writing the same name again replaces the content, as the read-back below shows.
    EXPECT_EQ(WriteFileWhole(DecodeFileName(folder + "/sub/lat\xE9.json"), "{\"again\": 1}"), QString());
    for (const char* name : {"lat\xE8.png", "lat\xE9.json"}) {
        struct stat info {};
        EXPECT_EQ(::stat((folder + "/sub/" + name).constData(), &info), 0) << name;
    }
    EXPECT_EQ(LoadPicture(DecodeFileName(folder + "/sub/lat\xE8.png")).size(), QSize(3, 2));
    QFile json;
    FILE* in = std::fopen((folder + "/sub/lat\xE9.json").constData(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(json.open(in, QIODevice::ReadOnly));
    EXPECT_EQ(json.readAll(), QByteArray("{\"again\": 1}"));
    json.close();
    std::fclose(in);
    // Nothing else: no temporary file left, nothing under Qt's replacement names.
    const std::filesystem::path sub((folder + "/sub").toStdString());
    // Exactly two entries must remain: one per name, with no file left over from writing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), std::filesystem::directory_iterator()), 2);
    // A failure names the file as it prints.
    const QString blocked = DecodeFileName(folder + "/sub/lat\xE8.png/x\xE9.json");
    EXPECT_TRUE(WriteFileWhole(blocked, "{}").startsWith(QStringLiteral("Cannot write \"") + PrintableFileName(blocked) + "\". "));
    std::filesystem::remove_all(folder.toStdString());  // which QTemporaryDir cannot name
}

TEST_F(LocalFileNameTest, ATypedNameFindsTheFileAsItIsPrinted) {
    FILE* other = std::fopen((QFile::encodeName(dir.path()) + "/lat\xE8.png").constData(), "wb");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    const QString plain = dir.filePath("plain.png");
    // Creates plain.png as an empty file so that it exists as a name.
    QFile(plain).open(QIODevice::WriteOnly);
    const QString file = DecodeFileName(raw);
    const struct {
        const char* what;
        QString typed;
        QString found;
    } cases[] = {
        {"as printed", dir.path() + "/lat\\xe9.png", file},
        {"upper-case digits", dir.path() + "/lat\\xE9.png", file},
        {"the other one", dir.path() + "/lat\\xe8.png", DecodeFileName(QFile::encodeName(dir.path()) + "/lat\xE8.png")},
        {"an existing name as it is", plain, plain},
        {"nothing of that name", dir.path() + "/lat\\xe7.png", dir.path() + "/lat\\xe7.png"},
        {"two that Qt shows alike", QFile::decodeName(raw), QFile::decodeName(raw)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A typed \xNN escape, lower or upper case, finds the file whose name holds that byte; a
        // name that exists, one that matches nothing and one that matches two entries all come
        // back unchanged.
        EXPECT_EQ(ResolveTypedFileName(c.typed), c.found);
    }
    EXPECT_EQ(LoadPicture(ResolveTypedFileName(dir.path() + "/lat\\xe9.png")).size(), QSize(5, 4));
}

}  // namespace
}  // namespace vistrel
