#pragma once
// The results window's table: the filtered inspections newest first, read a page at a
// time as the view scrolls (fetchMore), so that a filter finding 100,000 results costs
// one page and a count.

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <vector>

#include "ResultsQueries.h"

namespace vistrel {

class InspectionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Station, Operator, Serial, Verdict, Counted, Largest, Source, ColumnCount };
    static constexpr int kPageRows = 256;

    explicit InspectionTableModel(QSqlDatabase db, QObject* parent = nullptr);

    // Reads the first page of `filter`'s inspections and their count; returns the
    // driver's error, or empty.
    QString SetFilter(const ResultsFilter& filter);
    const ResultsFilter& Filter() const { return filter_; }
    long TotalRows() const { return total_; }
    const ReportInspection& Row(int row) const { return rows_.at(std::size_t(row)); }
    void SetLanguage(int language);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QSqlDatabase db_;
    ResultsFilter filter_;
    std::vector<ReportInspection> rows_;
    long total_ = 0;
    bool more_ = false;
    int language_ = 0;
};

}  // namespace vistrel
