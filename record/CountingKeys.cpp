/*
 * Turns the counting settings into settings-key text and back. The word checks use QByteArray's
 * case-insensitive compare, so "AUTO" reads the same as "auto".
 */
#include "CountingKeys.h"

#include <QByteArray>
#include <cstdio>

#include "NumberText.h"

namespace vistrel {

namespace {

bool SameWord(std::string_view text, std::string_view word) {
    return QByteArray(text.data(), qsizetype(text.size())).compare(QByteArray(word.data(), qsizetype(word.size())),
                                                                   Qt::CaseInsensitive) == 0;
}

}  // namespace

std::string SettingNumberText(double value) {
    char text[64];
    // %.10g keeps ten significant digits: 0.125 is written "0.125", and 1e12 becomes "1e+12".
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string MinContrastText(const std::optional<double>& minContrast) {
    return minContrast ? SettingNumberText(*minContrast) : "auto";
}

std::optional<std::optional<double>> ParseMinContrast(std::string_view text) {
    // The outer optional tells whether the text was usable and the inner one whether it is
    // automatic: "auto" gives an engaged outer with an empty inner, while "-1" or "x" give an
    // empty outer.
    if (SameWord(text, "auto")) return std::optional<double>{};
    const std::optional<double> number = ParseNumberText<double>(text);
    if (!number || *number < 0) return std::nullopt;
    return number;
}

std::optional<Polarity> ParsePolarity(std::string_view text) {
    for (Polarity polarity : {Polarity::Dark, Polarity::Light, Polarity::Both})
        if (SameWord(text, PolarityName(polarity))) return polarity;
    return std::nullopt;
}

}  // namespace vistrel
