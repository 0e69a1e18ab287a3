#pragma once
// What the results window shows: the inspections of a time range, station, operator and
// verdict whose serial number holds a text. An empty field does not filter.

#include <QString>
#include <optional>

namespace vistrel {

struct ResultsFilter {
    std::optional<qint64> fromUtc;  // ms since 1970 UTC, inclusive
    std::optional<qint64> toUtc;    // inclusive
    std::optional<QString> station;       // exactly this station ("" is the results without one)
    std::optional<QString> operatorName;
    QString verdict;                // "pass", "fail", "invalid", "error"; empty: any
    QString serialText;             // a part of the serial number, any case; empty: any

    bool operator==(const ResultsFilter&) const = default;
};

}  // namespace vistrel
