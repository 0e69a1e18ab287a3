#include "FileVersion.h"

#include <QFile>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "VersionNote.h"

namespace vistrel {

namespace {

// Reads at most this much of one note section or segment; the record is 28 bytes, and
// real note areas are a few hundred.
constexpr std::uint64_t kMaxNoteArea = 1u << 20;
// Program and section header tables larger than this are taken as malformed.
constexpr std::uint64_t kMaxHeaderTable = 16u << 20;

constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kShtNote = 7;

// Little- or big-endian reads from a byte buffer whose bounds the caller checked.
class Decoder {
public:
    explicit Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    std::uint64_t Read(const unsigned char* p, int bytes) const {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int shift = bigEndian_ ? 8 * (bytes - 1 - i) : 8 * i;
            value |= std::uint64_t{p[i]} << shift;
        }
        return value;
    }

private:
    bool bigEndian_;
};

// One area of the file that holds notes, with the alignment of its entries.
struct NoteArea {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t align;
};

// Reads `size` bytes at `offset`, or nothing when they are not all in the file.
std::optional<std::vector<unsigned char>> ReadRange(QFile& file, std::uint64_t offset, std::uint64_t size) {
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    if (offset > fileSize || size > fileSize - offset) return std::nullopt;
    std::vector<unsigned char> bytes(size);
    if (!file.seek(static_cast<qint64>(offset))) return std::nullopt;
    if (size > 0 && file.read(reinterpret_cast<char*>(bytes.data()), static_cast<qint64>(size)) !=
                        static_cast<qint64>(size))
        return std::nullopt;
    return bytes;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t align) {
    return (value + align - 1) / align * align;  // values stay below kMaxNoteArea
}

// Searches one note area for the Vistrel record.
std::optional<QString> FindRecord(const std::vector<unsigned char>& area, std::uint64_t align,
                                  const Decoder& d) {
    std::uint64_t pos = 0;
    while (pos <= area.size() && area.size() - pos >= 12) {
        const std::uint64_t ownerSize = d.Read(&area[pos], 4);
        const std::uint64_t descSize = d.Read(&area[pos + 4], 4);
        const std::uint64_t type = d.Read(&area[pos + 8], 4);
        const std::uint64_t ownerAt = pos + 12;
        const std::uint64_t remaining = area.size() - ownerAt;
        if (ownerSize > remaining) return std::nullopt;
        if (type == version_note::kType && ownerSize == version_note::kOwnerSize &&
            descSize == version_note::kDescriptorSize &&
            std::memcmp(&area[ownerAt], version_note::kOwner, version_note::kOwnerSize) == 0) {
            // The record is always written as one unpadded Record, whatever alignment
            // the area it ended up in claims.
            const std::uint64_t numbersAt = ownerAt + version_note::kOwnerSize;
            if (area.size() - numbersAt < version_note::kDescriptorSize) return std::nullopt;
            QStringList parts;
            for (int i = 0; i < 4; ++i) parts << QString::number(d.Read(&area[numbersAt + 2 * i], 2));
            return parts.join(u'.');
        }
        const std::uint64_t descAt = AlignUp(ownerAt + ownerSize, align);
        if (descAt > area.size() || descSize > area.size() - descAt) return std::nullopt;
        pos = AlignUp(descAt + descSize, align);
    }
    return std::nullopt;
}

// Collects the note areas named by a header table (program headers or section headers).
void CollectAreas(QFile& file, const Decoder& d, bool is64, std::uint64_t tableOffset, std::uint64_t entrySize,
                  std::uint64_t count, bool sections, std::vector<NoteArea>& areas) {
    if (tableOffset == 0 || count == 0) return;
    const std::uint64_t minEntry = sections ? (is64 ? 64 : 40) : (is64 ? 56 : 32);
    if (entrySize < minEntry || count > kMaxHeaderTable / entrySize) return;
    const auto table = ReadRange(file, tableOffset, entrySize * count);
    if (!table) return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = table->data() + i * entrySize;
        NoteArea area{};
        if (sections) {
            if (d.Read(e + 4, 4) != kShtNote) continue;
            area.offset = is64 ? d.Read(e + 24, 8) : d.Read(e + 16, 4);
            area.size = is64 ? d.Read(e + 32, 8) : d.Read(e + 20, 4);
            area.align = is64 ? d.Read(e + 48, 8) : d.Read(e + 32, 4);
        } else {
            if (d.Read(e, 4) != kPtNote) continue;
            area.offset = is64 ? d.Read(e + 8, 8) : d.Read(e + 4, 4);
            area.size = is64 ? d.Read(e + 32, 8) : d.Read(e + 16, 4);
            area.align = is64 ? d.Read(e + 48, 8) : d.Read(e + 28, 4);
        }
        // Notes are padded to 4 bytes, or to 8 in areas aligned to 8 (GNU properties).
        area.align = area.align == 8 ? 8 : 4;
        areas.push_back(area);
    }
}

}  // namespace

QString ReadFileVersion(const QString& path) {
    const QString unknown = QString::fromLatin1(kUnknownVersion);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unknown;

    const auto ident = ReadRange(file, 0, 16);
    if (!ident || std::memcmp(ident->data(), "\x7f" "ELF", 4) != 0) return unknown;
    const unsigned char elfClass = (*ident)[4];
    const unsigned char dataEncoding = (*ident)[5];
    if ((elfClass != 1 && elfClass != 2) || (dataEncoding != 1 && dataEncoding != 2)) return unknown;
    const bool is64 = elfClass == 2;
    const Decoder d(dataEncoding == 2);

    const auto header = ReadRange(file, 0, is64 ? 64 : 52);
    if (!header) return unknown;
    const unsigned char* h = header->data();
    const std::uint64_t phoff = is64 ? d.Read(h + 32, 8) : d.Read(h + 28, 4);
    const std::uint64_t shoff = is64 ? d.Read(h + 40, 8) : d.Read(h + 32, 4);
    const unsigned char* sizes = h + (is64 ? 54 : 42);  // e_phentsize, e_phnum, e_shentsize, e_shnum
    const std::uint64_t phentsize = d.Read(sizes, 2), phnum = d.Read(sizes + 2, 2);
    const std::uint64_t shentsize = d.Read(sizes + 4, 2), shnum = d.Read(sizes + 6, 2);

    // Sections first (present in every normal build), then the loadable note segments,
    // which a file whose section table was stripped still has.
    std::vector<NoteArea> areas;
    CollectAreas(file, d, is64, shoff, shentsize, shnum, true, areas);
    CollectAreas(file, d, is64, phoff, phentsize, phnum, false, areas);
    for (const NoteArea& area : areas) {
        if (area.size > kMaxNoteArea) continue;
        const auto bytes = ReadRange(file, area.offset, area.size);
        if (!bytes) continue;
        if (auto version = FindRecord(*bytes, area.align, d)) return *version;
    }
    return unknown;
}

}  // namespace vistrel
