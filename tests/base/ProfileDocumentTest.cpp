// INI text with the Windows profile rules: matching, in-place writes, lines kept.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "ProfileDocument.h"

namespace vistrel {
namespace {

using namespace std::string_literals;

// nullopt means the entry is absent; an empty string means it is present with no value.
std::optional<std::string> Lookup(const std::string& text, const char* section, const char* key) {
    return ProfileDocument::Parse(text).Value(section, key);
}

// Returns the whole serialized text, so each row compares complete files.
std::string AfterSet(const std::string& text, const char* section, const char* key, const char* value) {
    ProfileDocument document = ProfileDocument::Parse(text);
    document.SetValue(section, key, value);
    return document.Serialize();
}

// Rules the rows fix. Section and key names ignore case and outer blanks or tabs, also in the name
// asked for, but a double blank inside a key does not match a single one. The value loses outer
// blanks and keeps any '=' after the first. A header without ']' or with text after it still opens
// its section. The first matching key and the first matching section win. Lines starting with ';'
// or '#' are skipped.
TEST(ProfileDocument, FindsEntriesByTheMatchingRules) {
    const struct {
        std::string text;
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"[WebCam]\nWebCam_index=3\n", "WebCam", "WebCam_index", "3"},
        {"[ webcam ]\n  WEBCAM_INDEX  =  3  \n", "WebCam", "WebCam_index", "3"},
        {"[\twebcam\t]\n\tWebCam_index\t=\t3\t\n", "WebCam", "WebCam_index", "3"},
        {"[Parameter1]\n  GaussianBlur1 idx=5\n", "Parameter1", "GaussianBlur1 idx", "5"},
        {"[Parameter1]\ngaussianblur1 IDX=5\n", "Parameter1", "  GaussianBlur1 idx", "5"},
        {"[Parameter1]\nGaussianBlur1  idx=5\n", "Parameter1", "GaussianBlur1 idx", std::nullopt},
        {"[S]\nk= a b \n", "S", "k", "a b"},
        {"[S]\nk=a=b\n", "S", "k", "a=b"},
        {"[S]\nk=\n", "S", "k", ""},
        {"[S]\r\nk=7\r\n", "S", "k", "7"},
        {"\xEF\xBB\xBF[S]\nk=7\n", "S", "k", "7"},
        {"[S\nk=7\n", "S", "k", "7"},                       // header without "]"
        {"[S] trailing\nk=7\n", "S", "k", "7"},
        {"k=7\n[S]\n", "S", "k", std::nullopt},             // before any section
        {"[S]\n[T]\nk=7\n", "S", "k", std::nullopt},        // other section
        {"[S]\nk\n", "S", "k", std::nullopt},               // no "="
        {"[S]\nk=1\nk=2\n", "S", "k", "1"},                 // first key wins
        {"[S]\nx=1\n[s]\nk=2\n", "S", "k", std::nullopt},   // first section wins
        {"[S]\n;k=1\n#k=2\nk=3\n", "S", "k", "3"},
        {"", "S", "k", std::nullopt},
        {"[S]\n=7\n", "S", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.text, c.section, c.key), c.expected) << c.text;
}

// A replaced entry keeps its line's ending and position and takes the key as asked for, with
// blanks trimmed. A missing key follows the section's last entry, so blank and comment lines
// leading into the next section stay ahead of it. A missing section is appended after one blank
// line, not doubled when the text already ends in one. New lines follow the file's LF or CRLF
// endings.
TEST(ProfileDocument, WritesReplaceInPlaceAndAddWhereTheyBelong) {
    const struct {
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        // Replaced in place, written key without its blanks, neighbours untouched.
        {"; head\n[S]\na=1\n  k  = 5 \nz=2\n", "S", "k", "7", "; head\n[S]\na=1\nk=7\nz=2\n"},
        {"[s]\nGAUSSIANBLUR1 IDX=5\n", "S", "  GaussianBlur1 idx", "9", "[s]\nGaussianBlur1 idx=9\n"},
        {"[S]\r\nk=5\r\nz=2\r\n", "S", "k", "-3", "[S]\r\nk=-3\r\nz=2\r\n"},
        {"[S]\nk=5", "S", "k", "6", "[S]\nk=6"},
        // A missing key joins its section after the last entry, before what leads on.
        {"[S]\na=1\n\n; about T\n[T]\nb=2\n", "S", "k", "7", "[S]\na=1\nk=7\n\n; about T\n[T]\nb=2\n"},
        {"[S]\n[T]\n", "S", "k", "7", "[S]\nk=7\n[T]\n"},
        {"[S]", "S", "k", "7", "[S]\nk=7\n"},
        {"[S]\r\na=1\r\n", "S", "k", "7", "[S]\r\na=1\r\nk=7\r\n"},
        // A missing section goes to the end.
        {"", "S", "k", "7", "[S]\nk=7\n"},
        {"[A]\na=1\n", "S", "k", "7", "[A]\na=1\n\n[S]\nk=7\n"},
        {"[A]\na=1\n\n", "S", "k", "7", "[A]\na=1\n\n[S]\nk=7\n"},
        {"[A]\na=1", "S", "k", "7", "[A]\na=1\n\n[S]\nk=7\n"},
        {"\xEF\xBB\xBF", "S", "k", "7", "\xEF\xBB\xBF[S]\nk=7\n"},
        {"[A]\r\na=1\r\n", "S", "k", "7", "[A]\r\na=1\r\n\r\n[S]\r\nk=7\r\n"},
        // A last line ending in a lone CR keeps it in its value (found by fuzzing).
        {"[A]\na=1\r", "S", "k", "7", "[A]\na=1\r\r\n\n[S]\nk=7\n"},
        {"[S]\na=1\r", "S", "k", "7", "[S]\na=1\r\r\nk=7\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfterSet(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(ProfileDocument, UnknownLinesAreKeptByteForByte) {
    // Three million bytes on one line check that line length never cuts the text.
    const std::string longLine(3'000'000, 'x');
    // The s suffix keeps the embedded NUL bytes, which a plain literal would end at.
    const std::string binary = "\x00\x01\xFF\xFE[\x80=\x00\r\r"s;
    const std::string before = "\xEF\xBB\xBF; comment\r\n"s + "garbage without equals\n" + binary + "\n" +
                               longLine + "\n[WebCam]\n" + binary + "\nWebCam_index=1\n" + "[Broken\n" +
                               "\xE4\xB8\xAD\xE6\x96\x87=\xE5\x80\xBC\n" + "tail without newline";
    ProfileDocument document = ProfileDocument::Parse(before);
    // An unchanged document serializes to exactly the parsed bytes.
    EXPECT_EQ(document.Serialize(), before);
    EXPECT_EQ(document.Value("WebCam", "WebCam_index"), "1");
    document.SetValue("WebCam", "WebCam_index", "4");
    std::string expected = before;
    // 14 is the length of 'WebCam_index=1', so only that line's text changes.
    expected.replace(expected.find("WebCam_index=1"), 14, "WebCam_index=4");
    EXPECT_EQ(document.Serialize(), expected);
}

TEST(ProfileDocument, AnyBytesSurviveParsingAndWriting) {
    // A fixed seed makes every run test the same texts.
    std::mt19937 random(20211130);
    const std::string alphabet = "ab=[] \t\r\n;\x00\xFF"s;
    // Each round builds up to 79 bytes from a twelve-character alphabet of separators, NUL and
    // 0xFF. It then checks the round trip, that the set value reads back, that setting it again
    // changes nothing, and that a reparse finds it under other case.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = int(random() % 80);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        ProfileDocument document = ProfileDocument::Parse(text);
        ASSERT_EQ(document.Serialize(), text);
        // ' A ', trimmed and matched without case, names the same section as 'a'.
        const std::string section = (random() % 2) ? "a" : " A ";
        document.SetValue(section, "b", "7");
        ASSERT_EQ(document.Value("a", "b"), "7") << text;
        // Writing the same entry again changes nothing more.
        const std::string once = document.Serialize();
        document.SetValue("a", "b", "7");
        ASSERT_EQ(document.Serialize(), once);
        ASSERT_EQ(ProfileDocument::Parse(once).Value("A", "B"), "7");
    }
}

TEST(ProfileDocument, NamesTheFileCannotHoldAreRefused) {
    ProfileDocument document;
    // Refused: an empty section name, or one holding ']' or a line break; a blank key, a key
    // holding '=', or '[k', which would read as a header; a value with a line break.
    EXPECT_THROW(document.SetValue("", "k", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("a]b", "k", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("a\nb", "k", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("S", "  ", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("S", "k=x", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("S", "[k", "1"), std::invalid_argument);
    EXPECT_THROW(document.SetValue("S", "k", "1\r\n[T]"), std::invalid_argument);
    // Every refused call leaves the document as it was, so it still serializes to nothing.
    EXPECT_EQ(document.Serialize(), "");
}

}  // namespace
}  // namespace vistrel
