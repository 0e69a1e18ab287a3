/*
 * Reads and writes inspection profiles through one table of Field entries. Each entry pairs a key
 * of the [Inspection] section with a reader, a writer and the text that names a usable value.
 * ReadInspectionProfile checks the file, then runs each field's reader on the text it finds. It
 * refuses at the first unusable value, when no key is present, or when CheckInspectionSettings
 * objects to the result. WriteInspectionProfile goes through ProfileFile::Rewrite: it clears a
 * document that holds none of the keys, then sets every value the writers give. The table's order
 * is the order in which keys are read and set.
 */
#include "InspectionProfile.h"

#include <QFileInfo>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "CountingKeys.h"
#include "DetectorParameters.h"
#include "NumberText.h"
#include "ProfileDocument.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {

// The one section name for reading, for writing, and for telling whether a document already is a
// profile.
constexpr const char* kInspection = "Inspection";

// One key of the profile: how its text is read into a profile (false: it cannot be used)
// and written from one (nothing: the key is left out), and what a usable value is.
struct Field {
    const char* key;
    const char* usable;
    // Returns false when the text cannot be used. Every reader in the table then leaves the
    // profile untouched, and ReadInspectionProfile throws with `usable` in its message.
    std::function<bool(std::string_view, InspectionProfile&)> read;
    // Only the detector parameters ever give nothing: an unset Blur or Threshold sets no key.
    // Every other writer always gives text.
    std::function<std::optional<std::string>(const InspectionProfile&)> write;
};

// Bounds are inclusive. With least 0, "0" is taken and "-1" refused. The defaults span the whole
// type; lowest() is used because numeric_limits<double>::min() is the smallest positive value.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, Number least = std::numeric_limits<Number>::lowest(),
                Number most = std::numeric_limits<Number>::max()) {
    const std::optional<Number> number = ParseNumberText<Number>(text);
    if (!number || *number < least || *number > most) return false;
    // Assigned only after the checks pass, so a refused text leaves the old value in place.
    value = *number;
    return true;
}

// A number of the inspection settings; `at` gives it in a profile, const or not.
template <typename At>
Field Decimal(const char* key, At at, bool atLeastZero = false) {
    // `at` is a generic lambda returning a reference. The reader calls it on a mutable profile and
    // stores through it; the writer calls it on a const one and only reads.
    return {key, atLeastZero ? "a number of at least 0" : "a number",
            [at, atLeastZero](std::string_view text, InspectionProfile& p) {
                // Without atLeastZero any parsed double is accepted; whether values fit together
                // is left to CheckInspectionSettings.
                return ReadNumber(text, at(p), atLeastZero ? 0.0 : std::numeric_limits<double>::lowest());
            },
            [at](const InspectionProfile& p) { return std::optional<std::string>(SettingNumberText(at(p))); }};
}

template <typename Whole, typename At>
Field WholeNumber(const char* key, const char* usable, At at, Whole least) {
    // Whole is named explicitly in ReadNumber<Whole> so that `least` (an int literal such as 1)
    // and a long member do not deduce conflicting types.
    return {key, usable,
            [at, least](std::string_view text, InspectionProfile& p) { return ReadNumber<Whole>(text, at(p), least); },
            [at](const InspectionProfile& p) { return std::optional<std::string>(std::to_string(at(p))); }};
}

Field DetectorParameter(const char* key, const char* usable, std::optional<int> InspectionProfile::*member,
                        int least, int most) {
    return {key, usable,
            [member, least, most](std::string_view text, InspectionProfile& p) {
                // Parsed into a local so that the optional stays empty, not half-set, when the
                // text is refused.
                int value = 0;
                if (!ReadNumber(text, value, least, most)) return false;
                p.*member = value;
                return true;
            },
            [member](const InspectionProfile& p) {
                const std::optional<int>& value = p.*member;
                // An empty optional means the profile leaves this parameter to the sliders, so the
                // key is not written.
                return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
            }};
}

const char* ZoneWord(ZoneMode mode) {
    // Any mode other than Auto or Circle is written as "off".
    return mode == ZoneMode::Auto ? "auto" : mode == ZoneMode::Circle ? "circle" : "off";
}

// The keys in the order the settings file writes its section, after the detector's two.
const std::vector<Field>& Fields() {
    // Built once, on the first call, and shared by every read, write and IsProfile check
    // afterwards.
    static const std::vector<Field> fields = [] {
        using P = InspectionProfile;
        std::vector<Field> f;
        // Blur and Threshold are checked against the detector's own limit constants; text outside
        // them is refused, not clamped.
        f.push_back(DetectorParameter("Blur", "a whole number from 0 to 300", &P::blur, kMinGaussianBlurIdx,
                                      kMaxGaussianBlurIdx));
        f.push_back(DetectorParameter("Threshold", "a whole number from -10 to 10", &P::threshold,
                                      kMinThresholdValue, kMaxThresholdValue));
        f.push_back({"Zone", "off, auto or circle",
                     [](std::string_view text, P& p) {
                         // Compared case-insensitively, so "Circle" and "CIRCLE" both select
                         // ZoneMode::Circle.
                         for (ZoneMode mode : {ZoneMode::Off, ZoneMode::Auto, ZoneMode::Circle})
                             if (QString::fromUtf8(text.data(), qsizetype(text.size()))
                                     .compare(ZoneWord(mode), Qt::CaseInsensitive) == 0)
                                 return p.inspection.zone.mode = mode, true;
                         return false;
                     },
                     [](const P& p) { return std::optional<std::string>(ZoneWord(p.inspection.zone.mode)); }});
        f.push_back(Decimal("ZoneCentreX", [](auto& p) -> auto& { return p.inspection.zone.centreX; }));
        f.push_back(Decimal("ZoneCentreY", [](auto& p) -> auto& { return p.inspection.zone.centreY; }));
        f.push_back(Decimal("ZoneRadius", [](auto& p) -> auto& { return p.inspection.zone.radius; }));
        f.push_back(Decimal("ZoneMargin", [](auto& p) -> auto& { return p.inspection.zone.margin; }));
        f.push_back(Decimal("CentreFraction", [](auto& p) -> auto& { return p.inspection.centreFraction; }));
        // MinArea must be at least 1; the count limits below accept 0.
        f.push_back(WholeNumber<long>("MinArea", "a whole number of at least 1",
                                      [](auto& p) -> auto& { return p.inspection.criteria.minArea; }, 1));
        f.push_back(WholeNumber<int>("MaxCentre", "a whole number of at least 0",
                                     [](auto& p) -> auto& { return p.inspection.criteria.maxCentre; }, 0));
        f.push_back(WholeNumber<int>("MaxOuter", "a whole number of at least 0",
                                     [](auto& p) -> auto& { return p.inspection.criteria.maxOuter; }, 0));
        f.push_back({"MaxArea", "a whole number of at least 0 (0: no limit)",
                     [](std::string_view text, P& p) {
                         long area = 0;
                         if (!ReadNumber(text, area, 0L)) return false;
                         // 0 means no limit and is stored as an empty optional, so "0" reads back
                         // as empty, and empty is written as "0" again.
                         p.inspection.criteria.maxArea = area > 0 ? std::optional<long>(area) : std::nullopt;
                         return true;
                     },
                     [](const P& p) {
                         return std::optional<std::string>(std::to_string(p.inspection.criteria.maxArea.value_or(0)));
                     }});
        // Levels and the clipped share have no bounds of their own here.
        f.push_back(Decimal("LevelMin", [](auto& p) -> auto& { return p.inspection.criteria.levelMin; }));
        f.push_back(Decimal("LevelMax", [](auto& p) -> auto& { return p.inspection.criteria.levelMax; }));
        f.push_back(Decimal("MaxClipped", [](auto& p) -> auto& { return p.inspection.criteria.maxClippedPercent; }));
        f.push_back({"MinContrast", "auto or a number of at least 0",
                     [](std::string_view text, P& p) {
                         const std::optional<std::optional<double>> contrast = ParseMinContrast(text);
                         if (!contrast) return false;
                         // For "auto" an empty optional is stored, which selects the automatic
                         // contrast.
                         p.inspection.counting.minContrast = *contrast;
                         return true;
                     },
                     [](const P& p) {
                         return std::optional<std::string>(MinContrastText(p.inspection.counting.minContrast));
                     }});
        // The trailing true limits MinDepth to at least 0.
        f.push_back(Decimal("MinDepth", [](auto& p) -> auto& { return p.inspection.counting.minDepthPercent; }, true));
        f.push_back({"Polarity", "dark, light or both",
                     [](std::string_view text, P& p) {
                         const std::optional<Polarity> polarity = ParsePolarity(text);
                         if (!polarity) return false;
                         p.inspection.counting.polarity = *polarity;
                         return true;
                     },
                     [](const P& p) {
                         return std::optional<std::string>(PolarityName(p.inspection.counting.polarity));
                     }});
        return f;
    }();
    return fields;
}

// True when `document` holds any key of a profile.
bool IsProfile(const ProfileDocument& document) {
    // One key of the table is enough to treat the document as a profile.
    for (const Field& field : Fields())
        if (document.Value(kInspection, field.key)) return true;
    return false;
}

}  // namespace

InspectionProfile ReadInspectionProfile(const QString& path) {
    const QFileInfo info(path);
    // Checked in this order so that each failure gets its own message, and an oversized file is
    // refused before it is parsed.
    if (!info.exists()) throw ProfileError("The file does not exist.");
    if (!info.isFile()) throw ProfileError("It is not a file.");
    if (!info.isReadable()) throw ProfileError("The file cannot be read.");
    if (info.size() > ProfileFile::kMaxFileBytes) throw ProfileError("The file is too large for a profile.");
    const ProfileFile file(path);
    InspectionProfile profile;
    bool any = false;
    for (const Field& field : Fields()) {
        const std::optional<std::string> text = file.ReadString(kInspection, field.key);
        // A missing key keeps the default of a fresh InspectionProfile; Blur and Threshold stay
        // empty.
        if (!text) continue;
        any = true;
        // For example, MinArea "0" gives: The value of MinArea, "0", is not a whole number of at
        // least 1.
        if (!field.read(*text, profile))
            throw ProfileError(std::string("The value of ") + field.key + ", \"" + *text + "\", is not " +
                               field.usable + ".");
    }
    // A file without a single key of the table is refused rather than read as all defaults.
    if (!any) throw ProfileError("The file holds no [Inspection] settings.");
    // Each value may be fine alone yet clash with the others, so the combined check runs after
    // every key has been read.
    if (const std::string problem = CheckInspectionSettings(profile.inspection); !problem.empty())
        throw ProfileError("Its settings do not fit together: " + problem + ".");
    return profile;
}

void WriteInspectionProfile(const QString& path, const InspectionProfile& profile) {
    const bool written = ProfileFile::Rewrite(path, [&](ProfileDocument& document) {
        // A document that holds none of the keys is cleared, so a file that was not a profile is
        // replaced and not merged into.
        if (!IsProfile(document)) document = ProfileDocument{};
        // A key the writer leaves out is not touched: in an existing profile, the old Blur line
        // stays when profile.blur is empty.
        for (const Field& field : Fields())
            if (const std::optional<std::string> value = field.write(profile))
                document.SetValue(kInspection, field.key, *value);
    });
    // Rewrite's false is turned into a ProfileError for the caller's message box.
    if (!written)
        throw ProfileError("The file cannot be written (a folder that cannot be written, a full disk, or a file "
                           "that may not be replaced).");
}

}  // namespace vistrel
