#pragma once
// Inspection results as a JSON report and as CSV rows. The batch inspector writes whole
// reports; the window writes one picture's record, with the same fields and values.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

using ReportJson = nlohmann::ordered_json;  // keeps the fields in the order written

// The detector's parameters and the inspection settings in force.
ReportJson SettingsJson(int gaussianBlurIdx, int thresholdValue, const InspectionSettings& settings);

// One picture's entry. `file` is the name as given; a result with Verdict::Error
// carries only the file, the verdict and the error.
// The report's and the record's format: 2 since the blemishes carry their background,
// contrast, depth, clearance and polarity, the levels the noise, and the CSV its noise.
inline constexpr int kReportFormat = 2;

ReportJson PictureJson(const std::string& file, const InspectionResult& result);

struct ReportSummary {
    int pictures = 0, pass = 0, fail = 0, invalid = 0, error = 0;
    void Add(Verdict verdict);
};

// The whole document: program, version, settings, pictures, summary; then, only when
// some inputs named no picture (a folder that cannot be read or holds none), their
// messages as "input_errors".
ReportJson ReportDocument(const std::string& version, ReportJson settings, ReportJson pictures,
                          const ReportSummary& summary, const std::vector<std::string>& inputErrors = {});

// CSV: one row a picture, fields quoted where they need it, lines ended by CRLF. A field
// that begins with =, +, -, @, a tab or a carriage return, which a spreadsheet would run
// as a formula, is written with a leading apostrophe ("'=HYPERLINK(...)").
std::string CsvHeader(const std::vector<std::string>& extraColumns = {});
// Any fields as one such line.
std::string CsvLine(const std::vector<std::string>& fields);
std::string CsvRow(const std::string& file, const InspectionResult& result,
                   const std::vector<std::string>& extraFields = {});

// Reasons as one sentence list, "; " between them.
std::string JoinedReasons(const InspectionResult& result);

}  // namespace vistrel
