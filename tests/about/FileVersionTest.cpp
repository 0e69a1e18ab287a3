// Reading the version record back from executable files.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <cstdint>

#include "FileVersion.h"

namespace vistrel {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A minimal ELF file whose only content is one PT_NOTE segment (no section table),
// in either class and byte order, holding the given notes.
class ElfBuilder {
public:
    ElfBuilder(bool is64, bool bigEndian) : is64_(is64), bigEndian_(bigEndian) {}

    // Each note is three 4-byte words in the builder's byte order (name size including the NUL,
    // descriptor size, type), then the name and the descriptor, each padded to a 4-byte boundary.
    // "Vistrel" plus its NUL is 8 bytes and needs no padding.
    void AddNote(const QByteArray& owner, std::uint32_t type, const QByteArray& descriptor) {
        Put(notes_, owner.size() + 1, 4);
        Put(notes_, descriptor.size(), 4);
        Put(notes_, type, 4);
        notes_ += owner + '\0';
        Pad(notes_);
        notes_ += descriptor;
        Pad(notes_);
    }
    QByteArray VersionDescriptor(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) const {
        QByteArray desc;
        for (std::uint16_t n : {a, b, c, d}) Put(desc, n, 2);
        return desc;
    }

    QByteArray Build() const {
        // An ELF32 file has a 52-byte header and a 32-byte program header, while ELF64 uses 64 and
        // 56 bytes. The notes follow the single program header at offset 84 or 120.
        const int headerSize = is64_ ? 64 : 52, phSize = is64_ ? 56 : 32;
        QByteArray elf("\x7f" "ELF", 4);
        // The identification bytes after the magic are the class (1 for 32-bit, 2 for 64-bit), the
        // byte order (1 little, 2 big), version 1, and then zero padding up to 16 bytes.
        elf += char(is64_ ? 2 : 1);
        elf += char(bigEndian_ ? 2 : 1);
        elf += char(1);
        elf += QByteArray(9, '\0');
        Put(elf, 2, 2);                          // e_type: executable
        Put(elf, is64_ ? 62 : 3, 2);             // e_machine
        Put(elf, 1, 4);                          // e_version
        Put(elf, 0, is64_ ? 8 : 4);              // e_entry
        Put(elf, headerSize, is64_ ? 8 : 4);     // e_phoff
        Put(elf, 0, is64_ ? 8 : 4);              // e_shoff: no sections
        Put(elf, 0, 4);                          // e_flags
        // These are the header's own size and the program header entry size.
        Put(elf, headerSize, 2);
        Put(elf, phSize, 2);
        Put(elf, 1, 2);                          // e_phnum
        // This is the section header entry size; the section count and the name-table index that
        // follow are both zero.
        Put(elf, is64_ ? 64 : 40, 2);
        Put(elf, 0, 2);
        Put(elf, 0, 2);
        const std::uint64_t noteOffset = headerSize + phSize;
        Put(elf, 4, 4);                          // p_type PT_NOTE
        // ELF64 puts p_flags right after p_type, but ELF32 puts it after p_memsz, so the 32-bit
        // branch ends with the flags and then the alignment.
        if (is64_) {
            Put(elf, 4, 4);                      // p_flags
            Put(elf, noteOffset, 8);
            Put(elf, 0, 8);
            Put(elf, 0, 8);
            // The file and memory sizes both equal the notes' length, so the segment covers
            // exactly the notes.
            Put(elf, notes_.size(), 8);
            Put(elf, notes_.size(), 8);
            Put(elf, 4, 8);                      // p_align
        } else {
            Put(elf, noteOffset, 4);
            Put(elf, 0, 4);
            Put(elf, 0, 4);
            Put(elf, notes_.size(), 4);
            Put(elf, notes_.size(), 4);
            Put(elf, 4, 4);
            Put(elf, 4, 4);
        }
        return elf + notes_;
    }

private:
    // Writes the low `bytes` bytes of the value, most significant first for big-endian and least
    // significant first otherwise.
    void Put(QByteArray& out, std::uint64_t value, int bytes) const {
        for (int i = 0; i < bytes; ++i) {
            const int shift = bigEndian_ ? 8 * (bytes - 1 - i) : 8 * i;
            out += char((value >> shift) & 0xff);
        }
    }
    static void Pad(QByteArray& out) {
        while (out.size() % 4) out += '\0';
    }
    bool is64_, bigEndian_;
    QByteArray notes_;
};

TEST(ReadFileVersion, ReadsTheRecordOfABinaryBuiltWithAnotherVersion) {
    EXPECT_EQ(ReadFileVersion(QStringLiteral(VISTREL_NOTE_FIXTURE)), QStringLiteral("3.0.65535.7"));
}

TEST(ReadFileVersion, ReadsTheProgramsOwnRecord) {
    const QString program = QStringLiteral(VISTREL_APP_EXECUTABLE);
    // Skips rather than fails when the program has not been built yet.
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "the program is not built yet: " << program.toStdString();
    EXPECT_EQ(ReadFileVersion(program), QStringLiteral(VISTREL_PROJECT_VERSION));
}

TEST(ReadFileVersion, FilesWithoutARecordGiveQuestionMarks) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"ELF program without the note", QStringLiteral(VISTREL_PLAIN_FIXTURE)},
        {"missing file", dir.filePath(QStringLiteral("absent"))},
        {"folder", dir.path()},
        {"empty file", WriteFile(dir, QStringLiteral("empty"), {})},
        {"text file", WriteFile(dir, QStringLiteral("text"), "version 1.2.3.4\n")},
        {"magic only", WriteFile(dir, QStringLiteral("magic"), "\x7f" "ELF")},
    };
    // Each kind of unreadable input must fall back to question marks.
    for (const auto& c : cases) EXPECT_EQ(ReadFileVersion(c.path), QStringLiteral("?.?.?.?")) << c.name;
}

TEST(ReadFileVersion, ReadsEveryClassAndByteOrderAndSkipsOtherNotes) {
    QTemporaryDir dir;
    for (bool is64 : {false, true}) {
        for (bool bigEndian : {false, true}) {
            ElfBuilder elf(is64, bigEndian);
            // The reader must pass over notes of another owner or type, including the same-length
            // owner "Vistrex", and take only the "Vistrel" note of type 1 behind them.
            elf.AddNote("GNU", 1, QByteArray(16, 'x'));
            elf.AddNote("Vistrel", 2, elf.VersionDescriptor(9, 9, 9, 9));   // another type
            elf.AddNote("Vistrex", 1, elf.VersionDescriptor(8, 8, 8, 8));   // another owner
            elf.AddNote("Vistrel", 1, elf.VersionDescriptor(1, 0, 0, 0));
            const QString path = WriteFile(dir, QStringLiteral("elf%1%2").arg(is64).arg(bigEndian), elf.Build());
            EXPECT_EQ(ReadFileVersion(path), QStringLiteral("1.0.0.0")) << "64-bit " << is64 << " big-endian " << bigEndian;
        }
    }
}

TEST(ReadFileVersion, BadNoteSizesGiveQuestionMarks) {
    QTemporaryDir dir;
    ElfBuilder shortDescriptor(true, false);
    // A 6-byte descriptor falls short of the 8 bytes that four parts need.
    shortDescriptor.AddNote("Vistrel", 1, QByteArray(6, '\1'));
    EXPECT_EQ(ReadFileVersion(WriteFile(dir, "short", shortDescriptor.Build())), QStringLiteral("?.?.?.?"));

    // A note header that claims more than the segment holds.
    ElfBuilder overlong(false, false);
    overlong.AddNote("Vistrel", 1, overlong.VersionDescriptor(1, 2, 3, 4));
    QByteArray bytes = overlong.Build();
    // The first note starts after the ELF32 header and one program header. Byte 4 is the low byte
    // of the little-endian descriptor size, so the size goes from 8 to 255, past the segment's
    // end.
    const qsizetype noteAt = 52 + 32;
    bytes[noteAt + 4] = char(0xff);  // descriptor size 0xff
    EXPECT_EQ(ReadFileVersion(WriteFile(dir, "overlong", bytes)), QStringLiteral("?.?.?.?"));
}

// Every cut of a real executable either still holds the whole record or reads as
// having none; nothing is read beyond the file's end.
TEST(ReadFileVersion, TruncatedFilesAreSafe) {
    const QByteArray whole = ReadAll(QStringLiteral(VISTREL_NOTE_FIXTURE));
    ASSERT_GT(whole.size(), 4096);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut"));
    QList<qsizetype> lengths;
    // Tries every length below 1 KiB, which covers the headers byte by byte, then every 97th
    // length up to the full size.
    for (qsizetype n = 0; n < 1024; ++n) lengths << n;
    for (qsizetype n = 1024; n < whole.size(); n += 97) lengths << n;
    for (qsizetype n : lengths) {
        WriteFile(dir, QStringLiteral("cut"), whole.left(n));
        const QString version = ReadFileVersion(path);
        EXPECT_TRUE(version == QStringLiteral("?.?.?.?") || version == QStringLiteral("3.0.65535.7"))
            << "length " << n << ": " << version.toStdString();
    }
}

// Random damage to the headers never crashes the reader or yields a made-up version.
TEST(ReadFileVersion, CorruptedHeadersAreSafe) {
    const QByteArray whole = ReadAll(QStringLiteral(VISTREL_NOTE_FIXTURE));
    QTemporaryDir dir;
    // A fixed seed makes every run apply the same damage.
    QRandomGenerator random(20211130);
    // The fixture is a little-endian ELF64 file: program headers follow the ELF header.
    const qsizetype headersEnd = 64 + 56 * (uchar(whole[56]) | uchar(whole[57]) << 8);
    const qsizetype sectionTableSize = 64 * (uchar(whole[60]) | uchar(whole[61]) << 8);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = whole;
        for (int flips = 0; flips < 4; ++flips) {
            // The ELF header, the program headers and the section table at the end.
            const qsizetype at = random.bounded(2) ? random.bounded(headersEnd)
                                                   : damaged.size() - 1 - random.bounded(sectionTableSize);
            damaged[at] = char(random.bounded(256));
        }
        const QString path = WriteFile(dir, QStringLiteral("damaged"), damaged);
        const QString version = ReadFileVersion(path);
        // Only the real version or none is accepted; any other string counts as a made-up version.
        EXPECT_TRUE(version == QStringLiteral("?.?.?.?") || version == QStringLiteral("3.0.65535.7"))
            << "round " << round << ": " << version.toStdString();
    }
}

}  // namespace
}  // namespace vistrel
