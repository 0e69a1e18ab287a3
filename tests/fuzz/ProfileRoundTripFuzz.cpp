// The settings file reader and writer: an INI text is read, one entry is written, the
// text is written out and read again. Input: section, key and value to write, each
// ended by a zero byte, then the INI text (without the zero bytes, the whole input is
// the text and a fixed entry is written).
//
// Checked: an unchanged document gives back its bytes exactly; after the write the
// entry reads back as written (blanks around it trimmed, as the reader trims), every
// other entry the text had keeps its value, and whole numbers survive the settings
// file's own number format.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzTarget.h"
#include "ProfileDocument.h"
#include "ProfileNumber.h"

namespace {

using vistrel::ProfileDocument;

std::string_view TakeField(std::string_view& input) {
    const auto end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The (section, key) pairs a text names, in a plain reading of its lines: enough to
// pick entries to compare, not a second parser to check the first against.
std::vector<std::pair<std::string, std::string>> NamedEntries(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string section;
    bool inSection = false;
    while (!text.empty() && entries.size() < 64) {
        std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            section = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
            inSection = true;
        } else if (const auto equals = line.find('='); inSection && equals != std::string_view::npos) {
            entries.emplace_back(section, std::string(line.substr(0, equals)));
        }
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view section = "Parameter", key = "GaussianBlurIdx", value = "251";
    if (input.find('\0') != std::string_view::npos) {
        section = TakeField(input);
        key = TakeField(input);
        value = TakeField(input);
    }
    const std::string_view text = input;

    ProfileDocument document = ProfileDocument::Parse(text);
    FUZZ_CHECK(document.Serialize() == text);

    const auto entries = NamedEntries(text);
    std::vector<std::optional<std::string>> before;
    for (const auto& [s, k] : entries) before.push_back(document.Value(s, k));

    try {
        document.SetValue(section, key, value);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(ProfileDocument::Parse(document.Serialize()).Serialize() == text);  // nothing changed
        return 0;
    }
    const std::string written = document.Serialize();
    const ProfileDocument reread = ProfileDocument::Parse(written);
    FUZZ_CHECK(reread.Serialize() == written);
    FUZZ_CHECK(reread.Value(section, key) == std::string(Trim(value)));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [s, k] = entries[i];
        if (SameName(s, section) && SameName(k, key)) continue;
        FUZZ_CHECK(reread.Value(s, k) == before[i]);
    }

    // The settings file's numbers: what is read back as a number is written and read
    // again as the same number.
    const int number = vistrel::ParseProfileInteger(Trim(value), 0x5eed);
    ProfileDocument numbers = reread;
    numbers.SetValue(section, key, vistrel::FormatProfileInteger(number));
    const auto stored = ProfileDocument::Parse(numbers.Serialize()).Value(section, key);
    FUZZ_CHECK(stored && vistrel::ParseProfileInteger(*stored, ~number) == number);
    return 0;
}
