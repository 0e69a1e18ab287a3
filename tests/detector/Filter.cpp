/*
 * Looks up filters by name and holds the value handling that every Filter shares. A fixed table
 * pairs each registered name with a factory, and all name matching folds only ASCII letters.
 * Setting the input or a float value clears outputCurrent_. Reading "output" runs the subclass
 * Apply only when that flag is clear, so repeated reads return the same cached bitmap. Float
 * values live in subclasses through StoreFloat and LoadFloat; the base versions accept no name, so
 * unknown names throw std::invalid_argument.
 */
#include "Filter.h"

#include <stdexcept>

#include "GaussianBlurFilter.h"
#include "MonochromeFilter.h"

namespace vistrel {

namespace {

// Only A to Z are lowered. Any other byte, including each byte of a multi-byte UTF-8 letter, is
// compared unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::invalid_argument UnknownValue(std::string_view filter, std::string_view value) {
    return std::invalid_argument("Filter " + std::string(filter) + " has no value named \"" +
                                 std::string(value) + "\"");
}

struct Registration {
    std::string_view name;
    std::unique_ptr<Filter> (*create)();
};

template <typename T>
std::unique_ptr<Filter> Create() {
    return std::make_unique<T>();
}

// FilterByName scans this table in order and returns the first match.
constexpr Registration kRegisteredFilters[] = {
    {MonochromeFilter::kName, &Create<MonochromeFilter>},
    {GaussianBlurFilter::kName, &Create<GaussianBlurFilter>},
};

}  // namespace

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Names of different byte length never match, so a trailing space or an embedded NUL makes a
    // name unknown.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::unique_ptr<Filter> FilterByName(std::string_view name) {
    for (const Registration& r : kRegisteredFilters)
        if (SameNameIgnoringAsciiCase(r.name, name)) return r.create();
    return nullptr;
}

void Filter::SetValueBitmap(std::string_view valueName, ConstBitmapView bitmap) {
    if (!SameNameIgnoringAsciiCase(valueName, "input")) throw UnknownValue(name(), valueName);
    input_.assign(bitmap);
    outputCurrent_ = false;
}

ConstBitmapView Filter::ValueBitmap(std::string_view valueName) {
    // "input" is checked first and returns the stored copy without computing anything.
    if (SameNameIgnoringAsciiCase(valueName, "input")) return input_.view();
    if (!SameNameIgnoringAsciiCase(valueName, "output")) throw UnknownValue(name(), valueName);
    if (!outputCurrent_) {
        // The output is resized even for an empty input, so an empty input yields an empty output
        // without Apply being called.
        output_.resize(input_.width(), input_.height());
        if (!input_.empty()) Apply(input_.view(), output_);
        outputCurrent_ = true;
    }
    return output_.view();
}

void Filter::SetValueFloat(std::string_view valueName, float value) {
    if (!StoreFloat(valueName, value)) throw UnknownValue(name(), valueName);
    outputCurrent_ = false;
}

float Filter::ValueFloat(std::string_view valueName) const {
    float value = 0;
    if (!LoadFloat(valueName, value)) throw UnknownValue(name(), valueName);
    return value;
}

// Neither default recognises any name, so a filter without float values rejects every float name.
bool Filter::StoreFloat(std::string_view, float) { return false; }
bool Filter::LoadFloat(std::string_view, float&) const { return false; }

}  // namespace vistrel
