// The results window on a line's worth of results (100,000 inspections, 2 million counted
// blemishes, ResultsDatabaseFiller): opening it (the first page, the count, the chart's
// and the map's groups, the first paint), and a filter change (the same again). Targets:
// under 1 s to open, under 300 ms for a filter change. Runs offscreen.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "ResultsDatabaseFiller.h"
#include "ResultsWindow.h"

using namespace vistrel;

namespace {

// The database, made once for all the benchmarks (half a minute), or the one
// make-results-db made, named by VISTREL_RESULTS_DB.
struct LineDatabase {
    QTemporaryDir dir;
    QSqlDatabase db;
    LineDatabase() {
        db = QSqlDatabase::addDatabase("QSQLITE", "bench-results");
        const QString given = qEnvironmentVariable("VISTREL_RESULTS_DB");
        db.setDatabaseName(given.isEmpty() ? dir.filePath("results.sqlite") : given);
        db.open();
        if (!given.isEmpty()) return;
        QElapsedTimer timer;
        timer.start();
        const FillResult filled = FillResultsDatabase(db, FillPlan{});
        std::fprintf(stderr, "results database: %ld inspections, %ld blemishes in %.1f s%s%s\n", filled.inspections,
                     filled.blemishes, double(timer.elapsed()) / 1000.0, filled.error.isEmpty() ? "" : ": ",
                     qUtf8Printable(filled.error));
    }
};

LineDatabase& Line() {
    static LineDatabase line;
    return line;
}

void BM_OpenResultsWindow(benchmark::State& state) {
    QSqlDatabase db = Line().db;
    for (auto _ : state) {
        auto window = std::make_unique<ResultsWindow>(db);
        window->resize(1200, 760);
        const QPixmap shot = window->grab();  // lays out and paints everything
        benchmark::DoNotOptimize(shot.cacheKey());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenResultsWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// Alternates between two stations: each change reads the table's page and count, the
// chart's and the map's groups, and repaints.
void BM_FilterChange(benchmark::State& state) {
    ResultsWindow window(Line().db);
    window.resize(1200, 760);
    window.grab();
    auto* station = window.findChild<QComboBox*>("ResultsStation");
    int next = 1;
    for (auto _ : state) {
        station->setCurrentIndex(next);
        window.Refresh();
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        next = next == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// A serial number search: LIKE over every serial, its map joined through it.
void BM_SerialSearch(benchmark::State& state) {
    ResultsWindow window(Line().db);
    window.resize(1200, 760);
    auto* serial = window.findChild<QLineEdit*>("ResultsSerial");
    int n = 0;
    for (auto _ : state) {
        serial->setText(QString("L01%1").arg(n++ % 10));
        window.Refresh();
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_SerialSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Line();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
