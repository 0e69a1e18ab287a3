#pragma once
// The batch inspector's way of reading a command line, shared by its commands: long
// options with their value as the next argument or after "=", short names with the value
// attached ("-j4") or next, flags, "--" ending the options, and everything else (and "-")
// handed on as an operand.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>

namespace vistrel::inspect {

struct OptionTable {
    // Options with a value: false when the value is wrong; `problem` may then say why
    // (otherwise the message names the option and the value).
    using Setter = std::function<bool(const QString& value, std::string& problem)>;
    std::map<QString, Setter> valued;
    std::map<QString, std::function<void()>> flags;
    std::map<QString, QString> shortNames;  // "-o" -> "--output"
    // Each operand in turn; false (with `error` set) stops the reading.
    std::function<bool(const QString& operand, std::string& error)> operand;
};

// Reads `arguments` (without the program name) by `table`. Returns false with `error`
// set for an unknown option, a missing or wrong value, or a value given to a flag.
bool ReadCommandLine(const QStringList& arguments, const OptionTable& table, std::string& error);

}  // namespace vistrel::inspect
