// make-results-db FILE [INSPECTIONS [BLEMISHES]]: a new SQLite results database of
// made-up inspections over 4 stations, 6 operators and the last 14 days, for trying the
// results window and for its benchmarks. Refuses a file that exists.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cstdio>

#include "ResultsDatabaseFiller.h"

// Checks the file name and the optional counts and refuses an existing file. It then creates the
// SQLite file and fills it with FillResultsDatabase through a named connection. Usage and input
// errors exit with 2; failures to open or fill exit with 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 3 || args[0].startsWith('-')) {
        std::fprintf(stderr, "usage: make-results-db FILE [INSPECTIONS [BLEMISHES]]\n");
        return 2;
    }
    vistrel::FillPlan plan;
    bool ok = true;
    if (args.size() > 1) plan.inspections = args[1].toLong(&ok);
    if (ok && args.size() > 2) plan.blemishes = args[2].toLong(&ok);
    // toLong fails on anything but a whole number, so "1e5" or "12k" are refused along with
    // negatives.
    if (!ok || plan.inspections < 0 || plan.blemishes < 0) {
        std::fprintf(stderr, "make-results-db: the counts are whole numbers from 0\n");
        return 2;
    }
    // Only a new file is accepted; opening a missing SQLite file creates it.
    if (QFileInfo::exists(args[0])) {
        std::fprintf(stderr, "make-results-db: \"%s\" exists; give a new file\n", qUtf8Printable(args[0]));
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    vistrel::FillResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(args[0]);
        if (!db.open()) {
            std::fprintf(stderr, "make-results-db: cannot open \"%s\"\n", qUtf8Printable(args[0]));
            return 1;
        }
        result = vistrel::FillResultsDatabase(db, plan);
        db.close();
    }
    // Runs after the block has destroyed db, since Qt warns when a connection is removed while a
    // QSqlDatabase still refers to it.
    QSqlDatabase::removeDatabase("fill");
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "make-results-db: %s\n", qUtf8Printable(result.error));
        return 1;
    }
    std::printf("%ld inspections, %ld counted blemishes in %.1f s\n", result.inspections, result.blemishes,
                double(timer.elapsed()) / 1000.0);
    return 0;
}
