/*
 * A table model over the results database. SetFilter resets to the filter's first page and total
 * count. fetchMore appends the next page, keyed on the last row held. data formats each row's
 * fields and colours the verdict. A language change refreshes only the headers and the verdict
 * column, the translated texts.
 */
#include "InspectionTableModel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>

#include "ResultsTexts.h"

namespace vistrel {

InspectionTableModel::InspectionTableModel(QSqlDatabase db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

QString InspectionTableModel::SetFilter(const ResultsFilter& filter) {
    QString error;
    // Filter, rows and count change inside one reset, so views never see a mix of old and new.
    beginResetModel();
    filter_ = filter;
    rows_ = InspectionPage(db_, filter_, std::nullopt, kPageRows, &error);
    // A full page means more may follow; a short one ends fetching. Example: 256 rows set more_,
    // 100 rows clear it.
    more_ = int(rows_.size()) == kPageRows;
    // After a failed page read the count is skipped and set to 0, so the error returned is the
    // page's.
    total_ = error.isEmpty() ? CountInspections(db_, filter_, &error) : 0;
    endResetModel();
    return error;
}

void InspectionTableModel::SetLanguage(int language) {
    language_ = language;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Only the Verdict cells hold translated words; the other cells keep their values.
    if (!rows_.empty()) emit dataChanged(index(0, Verdict), index(int(rows_.size()) - 1, Verdict));
}

int InspectionTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int InspectionTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool InspectionTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void InspectionTableModel::fetchMore(const QModelIndex& parent) {
    // With no rows there is no last row to continue after.
    if (parent.isValid() || !more_ || rows_.empty()) return;
    // The next page starts after the last row held, given by its time and id.
    const PageKey after{rows_.back().savedUtc, rows_.back().id};
    // Unlike SetFilter, this call collects no error text.
    std::vector<ReportInspection> page = InspectionPage(db_, filter_, after, kPageRows);
    more_ = int(page.size()) == kPageRows;
    if (page.empty()) return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

namespace {

QString VerdictWord(const QString& verdict, int language) {
    if (verdict == QLatin1String("pass")) return ResultsTextOf(ResultsText::Pass, language);
    if (verdict == QLatin1String("fail")) return ResultsTextOf(ResultsText::Fail, language);
    if (verdict == QLatin1String("invalid")) return ResultsTextOf(ResultsText::Invalid, language);
    return ResultsTextOf(ResultsText::Error, language);
}

}  // namespace

QVariant InspectionTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const ReportInspection& r = rows_[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // Shown in the machine's local time.
        case Time: return QDateTime::fromMSecsSinceEpoch(r.savedUtc).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case Station: return r.station;
        case Operator: return r.operatorName;
        case Serial: return r.serial;
        case Verdict: return VerdictWord(r.verdict, language_);
        case Counted: return r.counted;
        case Largest: return qlonglong(r.largest);
        case Source: return r.source;
        default: return {};
        }
    }
    // Error and unknown verdicts get no colour and keep the view's default.
    if (role == Qt::ForegroundRole && index.column() == Verdict) {
        if (r.verdict == QLatin1String("fail")) return QBrush(QColor(200, 30, 30));
        if (r.verdict == QLatin1String("pass")) return QBrush(QColor(0, 130, 50));
        if (r.verdict == QLatin1String("invalid")) return QBrush(QColor(190, 120, 0));
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Counted || index.column() == Largest))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant InspectionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // The order must match the Column enum, since a section indexes this array.
    static const ResultsText texts[] = {ResultsText::Time,    ResultsText::Station, ResultsText::Operator,
                                        ResultsText::Serial,  ResultsText::Verdict, ResultsText::Counted,
                                        ResultsText::Largest, ResultsText::Source};
    if (section < 0 || section >= ColumnCount) return {};
    return ResultsTextOf(texts[section], language_);
}

}  // namespace vistrel
