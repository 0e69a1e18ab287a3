#include "ProfileDocument.h"

#include <stdexcept>

namespace vistrel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The name of a section header line ("[name]"), or nothing for any other line. A header
// without its closing bracket names the rest of the line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of an entry line ("key=value"), or nothing for any other line.
std::optional<Entry> EntryOf(std::string_view line) {
    if (SectionName(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return Entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
    ProfileDocument document;
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        document.bom_ = true;
        bytes.remove_prefix(kUtf8Bom.size());
    }
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        Line line;
        if (newline == std::string_view::npos) {
            line.text = bytes;
            bytes = {};
        } else {
            std::string_view text = bytes.substr(0, newline);
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.text = text;
            bytes.remove_prefix(newline + 1);
        }
        document.lines_.push_back(std::move(line));
    }
    return document;
}

std::optional<std::size_t> ProfileDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && SameName(*name, section)) return i;
    }
    return std::nullopt;
}

std::size_t ProfileDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
    return i;
}

std::optional<std::size_t> ProfileDocument::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto entry = EntryOf(lines_[i].text);
        if (entry && SameName(entry->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::Value(std::string_view section, std::string_view key) const {
    if (Trim(key).empty()) return std::nullopt;
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const auto line = FindKey(*header, key);
    if (!line) return std::nullopt;
    return std::string(EntryOf(lines_[*line].text)->value);
}

std::string ProfileDocument::NewLineTerminator() const {
    // New lines follow the file's own convention, taken from its first terminated line.
    for (const Line& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\n";
}

void ProfileDocument::EnsureLastLineTerminated() {
    if (lines_.empty() || !lines_.back().eol.empty()) return;
    // A last line that ends in a lone CR keeps it: a plain LF after it would make the
    // pair one CRLF terminator and take the CR out of the line's value.
    lines_.back().eol = lines_.back().text.ends_with('\r') ? "\r\n" : NewLineTerminator();
}

void ProfileDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw std::invalid_argument("profile section name cannot be stored: \"" + std::string(section) + "\"");
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || key.front() == '[')
        throw std::invalid_argument("profile key cannot be stored: \"" + std::string(key) + "\"");
    if (HasLineBreak(value))
        throw std::invalid_argument("profile value cannot hold a line break");

    std::string entryText = std::string(key) + "=" + std::string(Trim(value));

    if (const auto header = FindSection(section)) {
        if (const auto line = FindKey(*header, key)) {
            lines_[*line].text = std::move(entryText);
            return;
        }
        // After the section's last entry, so that blank or comment lines that lead
        // into the next section stay in front of it.
        std::size_t after = *header;
        const std::size_t end = SectionEnd(*header);
        for (std::size_t i = *header + 1; i < end; ++i)
            if (EntryOf(lines_[i].text)) after = i;
        const std::string eol = NewLineTerminator();
        if (lines_[after].eol.empty()) EnsureLastLineTerminated();  // only the last line has none
        lines_.insert(lines_.begin() + std::ptrdiff_t(after + 1), Line{std::move(entryText), eol});
        return;
    }

    EnsureLastLineTerminated();
    const std::string eol = NewLineTerminator();
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{"", eol});
    lines_.push_back(Line{"[" + std::string(section) + "]", eol});
    lines_.push_back(Line{std::move(entryText), eol});
}

std::string ProfileDocument::Serialize() const {
    std::string bytes;
    if (bom_) bytes += kUtf8Bom;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.eol;
    }
    return bytes;
}

}  // namespace vistrel
