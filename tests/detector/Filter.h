#pragma once
// The image filter facility: filters looked up by name, each with named values.
//
// A filter takes its picture through the bitmap value "input" and gives its result
// through "output". The result is computed when "output" is read after the input or
// a value changed; it belongs to the filter object and stays valid until the object
// is destroyed or the filter runs again. Value names ignore the case of ASCII letters.

#include <memory>
#include <string>
#include <string_view>

#include "Bitmap.h"

namespace vistrel {

class Filter {
public:
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // The name the filter is registered under.
    virtual std::string_view name() const = 0;

    // Sets "input" (the only writable bitmap value). The pixels are copied, so the
    // caller's bitmap may change or go away afterwards.
    void SetValueBitmap(std::string_view valueName, ConstBitmapView bitmap);
    // Reads "output" (computing it if needed) or "input".
    ConstBitmapView ValueBitmap(std::string_view valueName);

    // Floating-point values; unknown names throw std::invalid_argument.
    void SetValueFloat(std::string_view valueName, float value);
    float ValueFloat(std::string_view valueName) const;

protected:
    Filter() = default;

    // Computes output_ from input_.
    virtual void Apply(ConstBitmapView input, Bitmap& output) = 0;
    // Stores a float value (already matched by name); returns false for unknown names.
    virtual bool StoreFloat(std::string_view valueName, float value);
    virtual bool LoadFloat(std::string_view valueName, float& value) const;

    void MarkChanged() { outputCurrent_ = false; }

private:
    Bitmap input_;
    Bitmap output_;
    bool outputCurrent_ = false;
};

// Returns a new object of the first registered filter whose name matches `name`,
// ignoring ASCII case, or nullptr when none matches. "Monochrome" and "GaussianBlur"
// are always registered.
std::unique_ptr<Filter> FilterByName(std::string_view name);

// ASCII case-insensitive comparison used for filter and value names.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace vistrel
