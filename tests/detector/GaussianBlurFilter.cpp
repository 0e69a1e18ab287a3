/*
 * Blurs a four-channel bitmap one interleaved channel at a time with ChannelBlur and keeps the
 * float value "BlurAmount", limited whenever it is stored.
 */
#include "GaussianBlurFilter.h"

#include <cstring>

namespace vistrel {

namespace {
constexpr std::string_view kBlurAmount = "BlurAmount";
}

void GaussianBlurFilter::Apply(ConstBitmapView input, Bitmap& output) {
    BitmapView out = output.view();
    for (int channel = 0; channel < kBytesPerPixel; ++channel) {
        // Each channel starts at its byte offset and advances by kBytesPerPixel. The callback
        // receives each blurred row as packed values and scatters them back into that channel of
        // the output.
        blur_.Run(input.data + channel, input.stride, kBytesPerPixel, input.width, input.height,
                  blurAmount_, [&](int y, const std::uint8_t* row) {
                      std::uint8_t* target = out.row(y) + channel;
                      for (int x = 0; x < out.width; ++x) target[x * kBytesPerPixel] = row[x];
                  });
    }
}

bool GaussianBlurFilter::StoreFloat(std::string_view valueName, float value) {
    if (!SameNameIgnoringAsciiCase(valueName, kBlurAmount)) return false;
    // The amount is limited at storage, so ValueFloat reads back the limited amount: 300 reads as
    // 10.
    blurAmount_ = LimitBlurAmount(value);
    return true;
}

bool GaussianBlurFilter::LoadFloat(std::string_view valueName, float& value) const {
    if (!SameNameIgnoringAsciiCase(valueName, kBlurAmount)) return false;
    value = blurAmount_;
    return true;
}

}  // namespace vistrel
