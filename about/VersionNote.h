#pragma once
// Layout of the version record that the build writes into every Vistrel executable:
// one ELF note (section ".note.vistrel.version") whose owner name is "Vistrel" and whose
// descriptor holds four 16-bit numbers, major, minor, release and build, in the byte
// order of the file.

#include <cstdint>

namespace vistrel::version_note {

inline constexpr char kSectionName[] = ".note.vistrel.version";
inline constexpr char kOwner[] = "Vistrel";           // with its terminating NUL: 8 bytes
inline constexpr std::uint32_t kOwnerSize = sizeof(kOwner);
inline constexpr std::uint32_t kType = 1;             // NT_VISTREL_VERSION
inline constexpr std::uint32_t kDescriptorSize = 4 * sizeof(std::uint16_t);

// The note exactly as it lies in the file (ELF note header, owner, descriptor).
struct Record {
    std::uint32_t ownerSize;
    std::uint32_t descriptorSize;
    std::uint32_t type;
    char owner[kOwnerSize];
    std::uint16_t number[4];
};
static_assert(sizeof(Record) == 12 + 8 + 8, "the note must need no padding");

}  // namespace vistrel::version_note
