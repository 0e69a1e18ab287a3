#pragma once

#include "Filter.h"

namespace vistrel {

// Gray levels by the BT.709 luma weights; alpha passes through.
class MonochromeFilter final : public Filter {
public:
    static constexpr std::string_view kName = "Monochrome";
    std::string_view name() const override { return kName; }

protected:
    void Apply(ConstBitmapView input, Bitmap& output) override;
};

}  // namespace vistrel
