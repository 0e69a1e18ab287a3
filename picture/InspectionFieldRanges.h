#pragma once
// The range and precision of each inspection value as the settings dialog shows it. The
// settings file takes a value only when the dialog can show it as it is used, so the
// value in force, the value the dialog shows and the value written back are the same.

#include <QString>
#include <climits>
#include <optional>

namespace vistrel {

// A value with decimals (a QDoubleSpinBox).
struct DecimalRange {
    double min;
    double max;
    int decimals;
};

// A whole number (a QSpinBox).
struct CountRange {
    long min;
    long max;
};

namespace field_range {
inline constexpr DecimalRange kZoneCentre{0, 1, 4};        // ZoneCentreX, ZoneCentreY
inline constexpr DecimalRange kZoneRadius{0.01, 10, 4};
inline constexpr DecimalRange kZoneMargin{0, 0.9999, 4};
inline constexpr DecimalRange kCentreFraction{0, 1, 4};
inline constexpr DecimalRange kLevel{0, 255, 3};           // LevelMin, LevelMax
inline constexpr DecimalRange kClippedPercent{0, 100, 3};
inline constexpr CountRange kMinArea{1, INT_MAX};
inline constexpr CountRange kMostBlemishes{0, INT_MAX};    // MaxCentre, MaxOuter
inline constexpr CountRange kMaxArea{0, INT_MAX};          // 0: no limit
inline constexpr DecimalRange kMinContrast{0, 255, 2};     // gray levels
inline constexpr DecimalRange kMinDepth{0, 100, 2};        // percent
}  // namespace field_range

// `value` at the range's precision, as the dialog's field rounds it (QDoubleSpinBox
// rounds through its text the same way).
inline double AtPrecision(double value, const DecimalRange& range) {
    return QString::number(value, 'f', range.decimals).toDouble();
}

// `value` as the dialog would show it, or nothing when it lies outside the range there.
inline std::optional<double> AsShown(double value, const DecimalRange& range) {
    const double shown = AtPrecision(value, range);
    if (!(shown >= range.min && shown <= range.max)) return std::nullopt;
    return shown;
}
inline std::optional<long> AsShown(long long value, const CountRange& range) {
    if (value < range.min || value > range.max) return std::nullopt;
    return long(value);
}

}  // namespace vistrel
