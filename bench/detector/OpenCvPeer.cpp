#include "OpenCvPeer.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <vector>

#include "BlurKernel.h"

namespace peer {

namespace {

// byte -> byte / 255 as float, the channel value the filters work on.
cv::Mat UnitTable() {
    cv::Mat lut(1, 256, CV_32F);
    for (int i = 0; i < 256; ++i) lut.at<float>(i) = float(i) / 255.0f;
    return lut;
}

// One pass: sum over the 19 taps of w(k) * P(shifted by k * a), borders replicated.
cv::Mat BlurPass(const cv::Mat& plane, int a, bool horizontal) {
    const int reach = 10 * a;  // taps reach from -8a to +10a
    cv::Mat padded;
    if (horizontal)
        cv::copyMakeBorder(plane, padded, 0, 0, 8 * a, reach, cv::BORDER_REPLICATE);
    else
        cv::copyMakeBorder(plane, padded, 8 * a, reach, 0, 0, cv::BORDER_REPLICATE);
    cv::Mat sum = cv::Mat::zeros(plane.size(), CV_32F), term;
    for (int t = 0; t < vistrel::kBlurTapCount; ++t) {
        const int offset = 8 * a + (t - 8) * a;
        const cv::Rect window = horizontal ? cv::Rect(offset, 0, plane.cols, plane.rows)
                                           : cv::Rect(0, offset, plane.cols, plane.rows);
        cv::multiply(padded(window), cv::Scalar(vistrel::kBlurWeights[t]), term);
        cv::add(sum, term, sum);
    }
    cv::Mat bytes;
    sum.convertTo(bytes, CV_8U, 255.0);
    return bytes;
}

}  // namespace

long DetectBlemishesOpenCv(cv::Mat& frame, int gaussianBlurIdx, int thresholdValue) {
    const int a = std::clamp(gaussianBlurIdx, 1, 10);
    if (gaussianBlurIdx < 1) throw std::invalid_argument("the OpenCV peer covers whole-number amounts only");
    static const cv::Mat unit = UnitTable();

    // Gray levels: 0.2126 R + 0.7152 G + 0.0722 B on channel values, rounded to bytes.
    cv::Mat values, gray;
    cv::LUT(frame, unit, values);
    std::vector<cv::Mat> channels;
    cv::split(values, channels);
    cv::Mat r, g, b;
    cv::multiply(channels[2], cv::Scalar(0.2126f), r);
    cv::multiply(channels[1], cv::Scalar(0.7152f), g);
    cv::multiply(channels[0], cv::Scalar(0.0722f), b);
    cv::add(r, g, r);
    cv::add(r, b, r);
    r.convertTo(gray, CV_8U, 255.0);

    // Blur: rows, rounded to bytes, then columns.
    cv::Mat grayValues, middleValues;
    cv::LUT(gray, unit, grayValues);
    cv::LUT(BlurPass(grayValues, a, true), unit, middleValues);
    cv::Mat blurred = BlurPass(middleValues, a, false);

    // Flags where blurred - gray > threshold, then the 3x3 count of flags.
    cv::Mat difference, flags, counts;
    cv::subtract(blurred, gray, difference, cv::noArray(), CV_16S);
    cv::compare(difference, cv::Scalar(thresholdValue), flags, cv::CMP_GT);
    flags /= 255;
    cv::boxFilter(flags, counts, CV_8U, cv::Size(3, 3), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    cv::Mat marks = counts >= 5;
    if (marks.rows > 0) {
        marks.row(0).setTo(0);
        marks.row(marks.rows - 1).setTo(0);
        marks.col(0).setTo(0);
        marks.col(marks.cols - 1).setTo(0);
    }
    frame.setTo(cv::Scalar(0x00, 0x00, 0xFF, 0x88), marks);
    return cv::countNonZero(marks);
}

}  // namespace peer
