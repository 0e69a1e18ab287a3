#pragma once
// The counting settings as the [Inspection] keys of the settings file and of inspection
// profiles spell them: MinContrast is "auto" or a number of gray levels, Polarity one of
// "dark", "light", "both". The words are read in either letter case and written in
// lower case.

#include <optional>
#include <string>
#include <string_view>

#include "InspectionSettings.h"

namespace vistrel {

// "auto" for none, else the number.
std::string MinContrastText(const std::optional<double>& minContrast);
// What `text` gives: none inside for "auto", a number of at least 0; nothing when it is
// neither.
std::optional<std::optional<double>> ParseMinContrast(std::string_view text);

// The polarity `text` names, or nothing.
std::optional<Polarity> ParsePolarity(std::string_view text);

// A number as the settings file writes it: up to ten significant digits, no exponent for
// the values a setting takes.
std::string SettingNumberText(double value);

}  // namespace vistrel
