/*
 * Computes pixel by pixel the bytes the tests hold the production filters and detector to.
 * Monochrome makes one gray level per pixel. GaussianBlur runs a row pass, then a column pass, of
 * 19 interpolated taps over all four channels. DetectBlemishes flags pixels whose blurred gray
 * exceeds their own by more than the threshold, then marks interior pixels with at least five
 * flags among their nine neighbours.
 */
#include "ReferenceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using vistrel::Bitmap;
using vistrel::BitmapView;
using vistrel::ConstBitmapView;

namespace reference {

namespace {

// Indexed by k + 8 for the taps k = -8..10 of BlurPass.
const float kWeights[19] = {0.0388725400f, 0.0431734808f, 0.0473619401f, 0.0513192490f,
                            0.0549249202f, 0.0580626540f, 0.0606265292f, 0.0625268966f,
                            0.0636955872f, 0.0388725400f, 0.0636955872f, 0.0625268966f,
                            0.0606265292f, 0.0580626540f, 0.0549249202f, 0.0513192490f,
                            0.0473619401f, 0.0431734808f, 0.0388725400f};

float ToUnit(std::uint8_t byte) { return float(byte) / 255.0f; }

// Rounds to nearest and clamps before the cast, so a sum of 1.002 scales to 255.51, rounds to 256
// and is clamped to 255 rather than wrapping to 0.
std::uint8_t ToByte(float value) {
    float scaled = std::nearbyint(value * 255.0f);
    return std::uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

// One pass of the blur: along rows when `horizontal`, else along columns.
Bitmap BlurPass(ConstBitmapView in, float a, bool horizontal) {
    Bitmap out(in.width, in.height);
    const int length = horizontal ? in.width : in.height;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Clamps the position along the pass, so taps past either edge repeat the edge
                // pixel.
                auto P = [&](int j) {
                    j = std::clamp(j, 0, length - 1);
                    return ToUnit(horizontal ? in.pixel(j, y)[c] : in.pixel(x, j)[c]);
                };
                const int here = horizontal ? x : y;
                float sum = 0.0f;
                for (int k = -8; k <= 10; ++k) {
                    const double u = double(k) * double(a);  // exact
                    const double i = std::floor(u);
                    // The tap blends pixel here + floor(u) and the next one by the fraction f: a =
                    // 1.5, k = -3 gives u = -4.5, i = -5, f = 0.5.
                    const float f = float(u - i);
                    const int j = here + int(i);
                    // Summed in float in tap order from k = -8; another order would round
                    // differently.
                    sum = sum + kWeights[k + 8] * ((1.0f - f) * P(j) + f * P(j + 1));
                }
                out.view().pixel(x, y)[c] = ToByte(sum);
            }
        }
    }
    return out;
}

}  // namespace

Bitmap Monochrome(ConstBitmapView input) {
    Bitmap out(input.width, input.height);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const std::uint8_t* p = input.pixel(x, y);
            const float g = 0.2126f * ToUnit(p[2]) + 0.7152f * ToUnit(p[1]) + 0.0722f * ToUnit(p[0]);
            std::uint8_t* q = out.view().pixel(x, y);
            q[0] = q[1] = q[2] = ToByte(g);
            q[3] = p[3];
        }
    }
    return out;
}

Bitmap GaussianBlur(ConstBitmapView input, float amount) {
    float a = amount;
    // Written as a negated comparison so that NaN also becomes 0.01.
    if (!(a >= 0.01f)) a = 0.01f;
    if (a > 10.0f) a = 10.0f;
    if (input.empty()) return Bitmap(0, 0);
    Bitmap intermediate = BlurPass(input, a, true);
    return BlurPass(intermediate.view(), a, false);
}

long DetectBlemishes(BitmapView frame, int gaussianBlurIdx, int thresholdValue) {
    if (frame.empty()) return 0;
    // Steps 1-3: B = monochrome frame, A = blurred monochrome frame.
    Bitmap b = Monochrome(frame);
    Bitmap a = GaussianBlur(Monochrome(frame).view(), float(gaussianBlurIdx));
    const int W = b.width(), H = b.height();

    auto mean = [](const std::uint8_t* p) {
        return std::round(double(int(p[0]) + int(p[1]) + int(p[2])) / 3.0);
    };
    // Steps 4-6: differences, then flags 255.0 / 0.0.
    std::vector<std::vector<double>> diff(H, std::vector<double>(W));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double m = mean(b.view().pixel(x, y));
            const double bl = mean(a.view().pixel(x, y));
            diff[y][x] = bl - m;
            // Only pixels darker than their blurred surroundings are flagged: blurred 150, own 120
            // and threshold 25 give 30 > 25, so 255.
            diff[y][x] = diff[y][x] > double(thresholdValue) ? 255.0 : 0.0;
        }
    }
    // Step 7: 3x3 sums, column by column.
    long marked = 0;
    // Border pixels are never marked.
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            double sum = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) sum += diff[y + dy][x + dx];
            // 1275 is 5 × 255, so at least five of the nine flags are needed.
            if (sum >= 1275.0) {
                std::uint8_t* p = frame.pixel(x, y);
                p[0] = 0x00;
                p[1] = 0x00;
                p[2] = 0xFF;
                p[3] = 0x88;
                ++marked;
            }
        }
    }
    return marked;
}

}  // namespace reference
