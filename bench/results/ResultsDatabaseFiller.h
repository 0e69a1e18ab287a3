#pragma once
// A results database the size of a busy line's: many inspections over several stations,
// operators and days, and their counted blemishes, for the results window's benchmarks
// and for trying the window by hand (make-results-db).

#include <QSqlDatabase>
#include <QString>

namespace vistrel {

struct FillPlan {
    long inspections = 100'000;
    long blemishes = 2'000'000;  // counted blemishes in all, about
    int stations = 4;
    int operators = 6;
    int days = 14;               // ending now
    unsigned seed = 27;
};

struct FillResult {
    long inspections = 0;
    long blemishes = 0;
    QString error;               // empty on success
};

// Adds the plan's results to `db` (its schema made first), in one transaction with
// prepared statements.
FillResult FillResultsDatabase(QSqlDatabase& db, const FillPlan& plan);

}  // namespace vistrel
