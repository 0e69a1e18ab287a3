#pragma once
// An INI text held as its lines, with the matching rules of the Windows profile
// functions: section and key names compare without regard to ASCII letter case and to
// blanks around them, a value is the text after the first "=" with blanks around it
// removed, and the first matching section and, within it, the first matching key win.
//
// The text is handled as bytes. Lines the rules do not understand (comments, garbage,
// binary bytes, lines of any length), each line's own terminator and a UTF-8 byte order
// mark are kept exactly as they are; only the line of a written entry changes, or lines
// are added for a new entry or section.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class ProfileDocument {
public:
    ProfileDocument() = default;
    // Splits `bytes` into lines; never fails.
    static ProfileDocument Parse(std::string_view bytes);

    // The value of `key` in `section`, or nothing when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Writes `value` for `key`: replaces the matching entry's line in place, or adds the
    // entry at the end of its section's entries, or adds the section at the end. The key
    // is written without the blanks around it. Throws std::invalid_argument for a name
    // or value that the file could not hold (line breaks, "]" in a section name, "=" in
    // a key, an empty name).
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes.
    std::string Serialize() const;

private:
    struct Line {
        std::string text;  // without its terminator
        std::string eol;   // "\n", "\r\n", or "" for a last line without one
    };
    // Index of the header line of the first section named `section`.
    std::optional<std::size_t> FindSection(std::string_view section) const;
    // Index of the first entry line of `key` in the section whose header is at `header`.
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
    // Index just past the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const;
    std::string NewLineTerminator() const;
    void EnsureLastLineTerminated();

    bool bom_ = false;
    std::vector<Line> lines_;
};

}  // namespace vistrel
