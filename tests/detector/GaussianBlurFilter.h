#pragma once

#include "BlurKernel.h"
#include "Filter.h"

namespace vistrel {

// The 19-tap blur of all four channels, with the float value "BlurAmount"
// (0.01..10, default 1).
class GaussianBlurFilter final : public Filter {
public:
    static constexpr std::string_view kName = "GaussianBlur";
    std::string_view name() const override { return kName; }

protected:
    void Apply(ConstBitmapView input, Bitmap& output) override;
    bool StoreFloat(std::string_view valueName, float value) override;
    bool LoadFloat(std::string_view valueName, float& value) const override;

private:
    float blurAmount_ = kDefaultBlurAmount;
    ChannelBlur blur_;
};

}  // namespace vistrel
