/*
 * Reads the arguments once, left to right, and settles each one against the option table. Operands
 * go to the table's operand callback, and "--" makes every later argument an operand. Each option
 * is split into a name and an inline value, a short name is swapped for its long name, and the
 * option is passed to a flag or to a value setter. The first failure stops the reading with
 * `error` set, and later arguments are never looked at.
 */
#include "InspectCommandLine.h"

namespace vistrel::inspect {

bool ReadCommandLine(const QStringList& arguments, const OptionTable& table, std::string& error) {
    bool optionsEnd = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // A lone "-" is never read as an option, so it reaches the operand callback like any name.
        if (optionsEnd || arg == "-" || !arg.startsWith('-')) {
            if (!table.operand(arg, error)) return false;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        if (arg.startsWith("--") && arg.contains('=')) {
            value = arg.mid(arg.indexOf('=') + 1);
            arg = arg.left(arg.indexOf('='));
            hasValue = true;
        } else if (!arg.startsWith("--") && arg.size() > 2 && table.shortNames.count(arg.left(2)) &&
                   table.valued.count(table.shortNames.at(arg.left(2)))) {
            // Only a short name whose long option takes a value splits off the rest: with "-j"
            // mapped to "--jobs", "-j4" gives "-j" and "4", while "-hx" stays whole and ends as an
            // unknown option.
            value = arg.mid(2);  // -j4, -oout
            arg = arg.left(2);
            hasValue = true;
        }
        // From here on `arg` holds the long name, so every message below names the long option
        // even when the short one was typed.
        if (auto s = table.shortNames.find(arg); s != table.shortNames.end()) arg = s->second;
        if (auto flag = table.flags.find(arg); flag != table.flags.end()) {
            if (hasValue) {
                error = arg.toStdString() + " takes no value";
                return false;
            }
            flag->second();
        } else if (auto v = table.valued.find(arg); v != table.valued.end()) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = arg.toStdString() + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like, so "--output --quiet" sets
                // the output to "--quiet".
                value = arguments[++i];
            }
            std::string problem;
            if (!v->second(value, problem)) {
                // A setter's own reason wins; otherwise the message quotes the option and the
                // rejected value.
                error = !problem.empty() ? problem
                                         : "wrong value for " + arg.toStdString() + ": \"" + value.toStdString() + "\"";
                return false;
            }
        } else {
            error = "unknown option " + arg.toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace vistrel::inspect
