// The cost of saving one result (20 counted blemishes) into SQLite as a station does: one
// transaction, synced to the disk, on a fresh database and on one already holding
// 100,000 inspections (5 blemishes each).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ResultsDatabase.h"
#include "StolenTime.h"

namespace {

using vistrel::InspectionRow;
using vistrel::ResultsDatabase;

// Builds one full result. Blemish n gets index n and positions shifted by n; the first five are in
// the centre, the rest outer, so 20 gives 5 and 15.
InspectionRow SampleRow(int blemishes) {
    InspectionRow row;
    row.savedAt = "2026-12-14T09:30:00+01:00";
    row.savedUtc = 1797237000000;
    row.station = "S1";
    row.operatorName = "Lin";
    row.serial = "LENS-0042";
    row.source = "/pictures/lens-0042.png";
    row.verdict = "fail";
    row.counted = blemishes;
    row.largest = 120;
    row.noise = 1.3;
    row.width = 2592;
    row.height = 1944;
    row.zoneCx = 1296, row.zoneCy = 972, row.zoneRadius = 900;
    row.programVersion = "20.21.11.30";
    row.settings = R"({"blur":251,"threshold":2,"zone":{"mode":"auto","margin":0.05},"centre":0.5})";
    row.picturePath = "/results/20261214-093000-000_LENS-0042.png";
    row.recordPath = "/results/20261214-093000-000_LENS-0042.json";
    // For n = 3: 103.5, 203.5, -0.47, 0.25, 117, 9.5, 4.2, "centre", "dark".
    for (int n = 0; n < blemishes; ++n)
        row.blemishes.push_back({n, 100.5 + n, 200.5 + n, -0.5 + n * 0.01, 0.25, 120 - n, 9.5, 4.2,
                                 n < 5 ? "centre" : "outer", "dark"});
    return row;
}

// Only the file is set; every other member keeps its default.
vistrel::DatabaseTarget SqliteFile(const QString& file) {
    vistrel::DatabaseTarget target;
    target.file = file;
    return target;
}

// Fills `file` with `count` inspections of 5 blemishes in one transaction, through the
// connection's own prepared statements rather than one Save each.
void Fill(const QString& file, int count) {
    ResultsDatabase database(SqliteFile(file));
    // Open returns an error text; when there is one, nothing is filled and the save runs against
    // whatever the file then holds.
    if (!database.Open().isEmpty()) return;
    QSqlDatabase db = database.Connection();
    QSqlQuery query(db);
    // One BEGIN and COMMIT around every insert, so the file is synced once instead of once per
    // row.
    query.exec("BEGIN");
    QSqlQuery inspection(db), blemish(db);
    // The values are positional, so they must follow the tables' column order exactly.
    inspection.prepare(
        "INSERT INTO inspections VALUES (?, '2026-12-14T09:30:00+01:00', ?, 'S1', 'Lin', ?, 'camera', 'fail', 5, 120,"
        " 1.3, 2592, 1944, 1296, 972, 900, '20.21.11.30', '{}', '', '')");
    blemish.prepare("INSERT INTO blemishes VALUES (?, ?, 100.5, 200.5, -0.5, 0.25, 120, 9.5, 4.2, 'centre', 'dark')");
    for (int i = 0; i < count; ++i) {
        // Zero-padded to six digits: i = 42 gives "filled-000042".
        const QString id = QString("filled-%1").arg(i, 6, 10, QChar('0'));
        inspection.addBindValue(id);
        // Each filled inspection is 1000 later than the one before it.
        inspection.addBindValue(qint64(1797237000000) + i * 1000);
        inspection.addBindValue(QString("LENS-%1").arg(i));
        inspection.exec();
        for (int n = 0; n < 5; ++n) {
            blemish.addBindValue(id);
            blemish.addBindValue(n);
            blemish.exec();
        }
    }
    query.exec("COMMIT");
}

// Filling happens before the timed loop, in a fresh temporary folder for each run, so only the
// saves are timed.
void BM_SaveResult(benchmark::State& state) {
    const int filled = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath("results.sqlite");
    if (filled > 0) Fill(file, filled);
    ResultsDatabase database(SqliteFile(file));
    InspectionRow row = SampleRow(20);
    QString error;
    long n = 0;
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        // A new id every iteration (bench-0, bench-1, ...), so each Save adds another inspection.
        row.id = QString("bench-%1").arg(n++);
        // Any outcome other than Saved ends the run and reports Save's error text.
        if (database.Save(row, error) != ResultsDatabase::SaveOutcome::Saved) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.counters["stolen %"] = stolen.Percent();
}
// Wall time, since a synced commit mostly waits on the disk rather than using the CPU.
BENCHMARK(BM_SaveResult)->ArgName("filled")->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's SQL drivers are plugins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
