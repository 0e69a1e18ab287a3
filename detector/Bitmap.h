#pragma once
// Pixel storage shared by the picture sources, the filters, the detector and the view.
//
// Layout: W x H pixels, 4 bytes a pixel in memory order blue, green, red, alpha (not
// premultiplied), row 0 at the top, rows `stride` bytes apart. This is the memory
// layout of QImage::Format_ARGB32 on little-endian machines, so a QImage can be
// wrapped by a BitmapView without copying.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel {

inline constexpr int kBytesPerPixel = 4;

// Byte positions inside one pixel.
inline constexpr int kBlue = 0;
inline constexpr int kGreen = 1;
inline constexpr int kRed = 2;
inline constexpr int kAlpha = 3;

// A non-owning window onto pixels of the frame layout.
struct BitmapView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next

    bool empty() const { return width <= 0 || height <= 0 || data == nullptr; }
    std::uint8_t* row(int y) const { return data + y * stride; }
    std::uint8_t* pixel(int x, int y) const { return row(y) + x * kBytesPerPixel; }
};

// Read-only counterpart of BitmapView.
struct ConstBitmapView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    ConstBitmapView() = default;
    ConstBitmapView(const std::uint8_t* d, int w, int h, std::ptrdiff_t s)
        : data(d), width(w), height(h), stride(s) {}
    ConstBitmapView(const BitmapView& v)  // NOLINT: a writable view is also readable
        : data(v.data), width(v.width), height(v.height), stride(v.stride) {}

    bool empty() const { return width <= 0 || height <= 0 || data == nullptr; }
    const std::uint8_t* row(int y) const { return data + y * stride; }
    const std::uint8_t* pixel(int x, int y) const { return row(y) + x * kBytesPerPixel; }
};

// An owning bitmap with tightly packed rows.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    // Changes the size; the pixel contents are unspecified afterwards.
    void resize(int width, int height);
    // Makes this bitmap an exact copy of `source` (size and pixels).
    void assign(ConstBitmapView source);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(width_) * kBytesPerPixel; }

    BitmapView view() { return {pixels_.data(), width_, height_, stride()}; }
    ConstBitmapView view() const { return {pixels_.data(), width_, height_, stride()}; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace vistrel
