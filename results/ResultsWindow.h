#pragma once
// The results window: the inspections of the results database, filtered by time range,
// station, operator, verdict and serial number; a table newest first, the yield chart
// per hour or day, the blemish map; CSV and HTML report export; a double-click opens the
// result's picture with its rings. It follows the database: a result saved elsewhere
// appears by itself (PostgreSQL: by notification on kResultsChannel; SQLite: a cheap
// look every second).

#include <QSqlDatabase>
#include <QWidget>

#include "ResultsFilter.h"
#include "YieldSeries.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace vistrel {

class BlemishMapWidget;
class InspectionTableModel;
class YieldChartWidget;

class ResultsWindow : public QWidget {
    Q_OBJECT
public:
    // `db` is open; the window keeps it for its life. With a `parent` it is a window of
    // its own that writes in the parent window's language and follows its switch.
    explicit ResultsWindow(QSqlDatabase db, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // The filter the controls describe.
    ResultsFilter CurrentFilter() const;
    // Reads the table's first page, the chart and the map for the controls' filter.
    void Refresh();
    // Writes the filtered table / the report to `path`; returns the error, or empty.
    QString ExportCsv(const QString& path);
    QString ExportReport(const QString& path);
    // Opens the picture of the table's row `row`.
    QWidget* OpenPicture(int row);

    // For tests and the benchmarks.
    InspectionTableModel& Table() { return *model_; }
    YieldChartWidget& Chart() { return *chart_; }
    BlemishMapWidget& Map() { return *map_; }
    QString LastError() const { return lastError_; }
    static constexpr int kMapCells = 20;
    static constexpr int kReportPictures = 500;

signals:
    // After each refresh (tests wait on it).
    void Refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Retranslate();
    void RefillChoices();
    void FollowDatabase();
    void LookForChanges();

    QSqlDatabase db_;
    InspectionTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    YieldChartWidget* chart_ = nullptr;
    BlemishMapWidget* map_ = nullptr;
    QCheckBox* fromCheck_ = nullptr;
    QCheckBox* toCheck_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QComboBox* station_ = nullptr;
    QComboBox* operator_ = nullptr;
    QComboBox* verdict_ = nullptr;
    QComboBox* bucket_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLabel* stationLabel_ = nullptr;
    QLabel* operatorLabel_ = nullptr;
    QLabel* verdictLabel_ = nullptr;
    QLabel* serialLabel_ = nullptr;
    QLabel* shown_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QPushButton* exportReport_ = nullptr;
    QTimer* refreshSoon_ = nullptr;   // filter edits and notifications, gathered
    QTimer* lookTimer_ = nullptr;     // SQLite: the look for new results
    QString changeMark_;
    QString lastError_;
    int language_ = 0;
};

}  // namespace vistrel
