// A station saving results the way the window does (InspectionStation::Save: the files
// by SaveResult, then the row by StationDatabase), without the window, for tests that
// run several savers at once or kill one in the middle.
//   window_saver RESULTS_FOLDER DATABASE COUNT [STATION [SPOTS]]
// COUNT 0 saves until killed. SPOTS: dark spots in the picture, each a blemish (default 2). Prints "saved N" after each save. Exit status 0 when every
// result is in the database at the end, 1 when some wait in results-pending, 2 on error.
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "Inspection.h"
#include "PictureLoader.h"
#include "RecordingDialogs.h"
#include "ResultRecorder.h"
#include "StationDatabase.h"

using namespace vistrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_saver RESULTS_FOLDER DATABASE COUNT [STATION]\n");
        return 2;
    }
    testing::RecordingDialogs dialogs;
    RecordSettings records;
    records.folder = QString::fromLocal8Bit(argv[1]);
    records.database = QString::fromLocal8Bit(argv[2]);
    records.station = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString("window");
    const long count = std::atol(argv[3]);
    StationDatabase database(nullptr);
    database.Use(records);

    // A light picture with dark spots, each a counted blemish.
    const int spots = argc > 5 ? std::atoi(argv[5]) : 2;
    QImage frame(spots > 2 ? 160 : 64, spots > 2 ? 120 : 48, QImage::Format_RGB32);
    frame.fill(QColor(200, 200, 200));
    {
        QPainter painter(&frame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        if (spots == 2) {
            painter.drawEllipse(QPoint(16, 16), 3, 3);
            painter.drawEllipse(QPoint(44, 30), 2, 2);
        } else {
            for (int i = 0; i < spots; ++i) painter.drawEllipse(QPoint(10 + 16 * (i % 9), 10 + 16 * (i / 9)), 2, 2);
        }
    }
    InspectionSettings settings;
    for (long n = 0; count == 0 || n < count; ++n) {
        QImage marked = frame.copy();
        const InspectionResult result = InspectFrame(ViewOfImage(marked), 20, 2, settings);
        RecordContext context;
        context.serial = QString("L-%1").arg(n);
        context.station = records.station;
        context.cameraName = "test camera";
        context.cameraFormat = "64x48";
        context.time = QDateTime::currentDateTime();
        context.gaussianBlurIdx = 20;
        context.thresholdValue = 2;
        context.settings = settings;
        const QString id = NewResultId();
        try {
            const SavedResult saved = SaveResult(ResultsFolder(records), marked, result, context);
            database.Deliver(RecordedRow(id, result, context, saved));
        } catch (const RecordError& e) {
            std::fprintf(stderr, "window_saver: %s\n", e.what());
            return 2;
        }
        std::printf("saved %ld\n", n + 1);
        std::fflush(stdout);
    }
    database.Retry();
    for (const QString& error : dialogs.errors) std::fprintf(stderr, "window_saver: %s\n", qUtf8Printable(error));
    return database.Pending() == 0 ? 0 : 1;
}
