/*
 * Bitmap keeps its pixels packed, with a stride of width times four; assign copies row by row
 * because a source view's stride may be wider.
 */
#include "Bitmap.h"

#include <cstring>
#include <stdexcept>

namespace vistrel {

Bitmap::Bitmap(int width, int height) { resize(width, height); }

void Bitmap::resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("Bitmap size must not be negative");
    width_ = width;
    height_ = height;
    // size_t keeps the byte count from overflowing int.
    pixels_.resize(std::size_t(width) * std::size_t(height) * kBytesPerPixel);
}

void Bitmap::assign(ConstBitmapView source) {
    resize(source.empty() ? 0 : source.width, source.empty() ? 0 : source.height);
    const std::size_t rowBytes = std::size_t(width_) * kBytesPerPixel;
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels_.data() + y * rowBytes, source.row(y), rowBytes);
}

}  // namespace vistrel
