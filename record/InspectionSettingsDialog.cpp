/*
 * Builds a modal dialog from a StationSettings. Zone, criteria and counting groups sit on the
 * left; the picture check, view and records groups sit on the right. Each control starts from the
 * given settings and takes its range from field_range. Settings() copies original_ and overwrites
 * only the fields the dialog shows, so every other setting passes through unchanged. Problem()
 * checks the database target and then the inspection settings. accept() keeps the dialog open
 * while Problem() reports something. ShowZoneFields and ShowContrastField enable only the controls
 * that matter; each runs once during construction and again on every change.
 */
#include "InspectionSettingsDialog.h"

#include "CaptionTables.h"
#include "DatabaseTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "InspectionFieldRanges.h"
#include "StationTexts.h"

namespace vistrel {

namespace {

// Decimals are set before the range and the value, since QDoubleSpinBox rounds both to the current
// decimals. The range comes before the value, so the value is not clamped to the default range.
QDoubleSpinBox* Fraction(QWidget* parent, const char* name, double value, const DecimalRange& range) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(range.decimals);
    // 0.01 suits fractions; the gray-level and percent boxes change it to 1 afterwards.
    box->setSingleStep(0.01);
    box->setRange(range.min, range.max);
    box->setValue(value);
    return box;
}

QSpinBox* Count(QWidget* parent, const char* name, long value, const CountRange& range) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(int(range.min), int(range.max));
    // Clamped while still a long and only then narrowed to int. A stored value beyond the range,
    // say 5,000,000,000, lands on range.max instead of wrapping.
    box->setValue(int(std::clamp(value, range.min, range.max)));
    return box;
}


}  // namespace

InspectionSettingsDialog::InspectionSettingsDialog(const StationSettings& s, QWidget* parent)
    : QDialog(parent), original_(s) {
    // The captions in the table in force for the window the dialog belongs to.
    const int language = LanguageIdxOf(parent);
    // Captured by value, so the Browse lambda keeps its own copy after the constructor returns.
    const auto T = [language](StationText text) { return StationTextOf(text, language); };
    setObjectName("InspectionSettingsDialog");
    setWindowTitle(T(StationText::DialogTitle));
    const InspectionSettings& i = s.inspection;
    // Two columns: what is judged on the left, how it is checked, shown and recorded on
    // the right, so that the dialog fits a small screen.
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);

    auto* zoneGroup = new QGroupBox(T(StationText::ZoneGroup), this);
    auto* zone = new QFormLayout(zoneGroup);
    zoneMode_ = new QComboBox(zoneGroup);
    zoneMode_->setObjectName("ZoneMode");
    zoneMode_->addItem(T(StationText::ZoneOff), int(ZoneMode::Off));
    zoneMode_->addItem(T(StationText::ZoneAuto), int(ZoneMode::Auto));
    zoneMode_->addItem(T(StationText::ZoneCircle), int(ZoneMode::Circle));
    // The combo carries each mode as its item data, so the stored mode selects its item whatever
    // the caption's language.
    zoneMode_->setCurrentIndex(zoneMode_->findData(int(i.zone.mode)));
    margin_ = Fraction(zoneGroup, "ZoneMargin", i.zone.margin, field_range::kZoneMargin);
    centreX_ = Fraction(zoneGroup, "ZoneCentreX", i.zone.centreX, field_range::kZoneCentre);
    centreY_ = Fraction(zoneGroup, "ZoneCentreY", i.zone.centreY, field_range::kZoneCentre);
    radius_ = Fraction(zoneGroup, "ZoneRadius", i.zone.radius, field_range::kZoneRadius);
    centreFraction_ = Fraction(zoneGroup, "CentreFraction", i.centreFraction, field_range::kCentreFraction);
    zone->addRow(zoneMode_);
    zone->addRow(T(StationText::Margin), margin_);
    zone->addRow(T(StationText::CentreX), centreX_);
    zone->addRow(T(StationText::CentreY), centreY_);
    zone->addRow(T(StationText::Radius), radius_);
    zone->addRow(T(StationText::CentreRegion), centreFraction_);
    left->addWidget(zoneGroup);
    // setCurrentIndex above ran before this connection, so the call below sets the first enabled
    // state itself.
    connect(zoneMode_, &QComboBox::currentIndexChanged, this, &InspectionSettingsDialog::ShowZoneFields);
    ShowZoneFields();

    auto* criteriaGroup = new QGroupBox(T(StationText::CriteriaGroup), this);
    auto* criteria = new QFormLayout(criteriaGroup);
    minArea_ = Count(criteriaGroup, "MinArea", i.criteria.minArea, field_range::kMinArea);
    maxCentre_ = Count(criteriaGroup, "MaxCentre", i.criteria.maxCentre, field_range::kMostBlemishes);
    maxOuter_ = Count(criteriaGroup, "MaxOuter", i.criteria.maxOuter, field_range::kMostBlemishes);
    // An empty limit is shown as 0, which Settings() turns back into no limit.
    maxArea_ = Count(criteriaGroup, "MaxArea", i.criteria.maxArea.value_or(0), field_range::kMaxArea);
    criteria->addRow(T(StationText::MinArea), minArea_);
    criteria->addRow(T(StationText::MaxCentre), maxCentre_);
    criteria->addRow(T(StationText::MaxOuter), maxOuter_);
    criteria->addRow(T(StationText::MaxArea), maxArea_);
    left->addWidget(criteriaGroup);

    // Counting: the smallest contrast is automatic (clear of the picture's noise) or a
    // number of gray levels; 0 with a depth of 0 counts every region by its area alone.
    auto* countingGroup = new QGroupBox(T(StationText::CountingGroup), this);
    auto* counting = new QFormLayout(countingGroup);
    minContrastAuto_ = new QCheckBox(T(StationText::MinContrastAuto), countingGroup);
    minContrastAuto_->setObjectName("MinContrastAuto");
    // Checked means automatic, which is an empty minContrast.
    minContrastAuto_->setChecked(!i.counting.minContrast);
    // value_or(0) gives the box a number even in automatic mode; Settings() ignores it while the
    // box is checked.
    minContrast_ = Fraction(countingGroup, "MinContrast", i.counting.minContrast.value_or(0), field_range::kMinContrast);
    minDepth_ = Fraction(countingGroup, "MinDepth", i.counting.minDepthPercent, field_range::kMinDepth);
    for (QDoubleSpinBox* box : {minContrast_, minDepth_}) box->setSingleStep(1);
    polarity_ = new QComboBox(countingGroup);
    polarity_->setObjectName("Polarity");
    polarity_->addItem(T(StationText::PolarityDark), int(Polarity::Dark));
    polarity_->addItem(T(StationText::PolarityLight), int(Polarity::Light));
    polarity_->addItem(T(StationText::PolarityBoth), int(Polarity::Both));
    polarity_->setCurrentIndex(polarity_->findData(int(i.counting.polarity)));
    counting->addRow(minContrastAuto_);
    counting->addRow(T(StationText::MinContrast), minContrast_);
    counting->addRow(T(StationText::MinDepth), minDepth_);
    counting->addRow(T(StationText::Polarity), polarity_);
    left->addWidget(countingGroup);
    // Connected after setChecked, so ShowContrastField is called once by hand for the starting
    // state.
    connect(minContrastAuto_, &QCheckBox::toggled, this, &InspectionSettingsDialog::ShowContrastField);
    ShowContrastField();

    auto* checkGroup = new QGroupBox(T(StationText::CheckGroup), this);
    auto* check = new QFormLayout(checkGroup);
    levelMin_ = Fraction(checkGroup, "LevelMin", i.criteria.levelMin, field_range::kLevel);
    levelMax_ = Fraction(checkGroup, "LevelMax", i.criteria.levelMax, field_range::kLevel);
    maxClipped_ = Fraction(checkGroup, "MaxClipped", i.criteria.maxClippedPercent, field_range::kClippedPercent);
    for (QDoubleSpinBox* box : {levelMin_, levelMax_, maxClipped_}) box->setSingleStep(1);
    check->addRow(T(StationText::LevelMin), levelMin_);
    check->addRow(T(StationText::LevelMax), levelMax_);
    check->addRow(T(StationText::MaxClipped), maxClipped_);
    right->addWidget(checkGroup);

    auto* viewGroup = new QGroupBox(T(StationText::ViewGroup), this);
    auto* view = new QFormLayout(viewGroup);
    paint_ = new QComboBox(viewGroup);
    paint_->setObjectName("Paint");
    paint_->addItem(T(StationText::PaintAll), int(MarkPainting::All));
    paint_->addItem(T(StationText::PaintCounted), int(MarkPainting::Counted));
    paint_->setCurrentIndex(paint_->findData(int(s.view.paint)));
    view->addRow(T(StationText::Paint), paint_);
    right->addWidget(viewGroup);

    auto* recordsGroup = new QGroupBox(T(StationText::RecordsGroup), this);
    auto* records = new QFormLayout(recordsGroup);
    // The box shows ResultsFolder's folder; Settings() stores it as empty again when it equals
    // DefaultResultsFolder.
    folder_ = new QLineEdit(ResultsFolder(s.records), recordsGroup);
    folder_->setObjectName("ResultsFolder");
    auto* browse = new QPushButton(T(StationText::Browse), recordsGroup);
    // A cancelled folder dialog returns an empty string, which leaves the text as it was.
    connect(browse, &QPushButton::clicked, this, [this, T] {
        const QString chosen = QFileDialog::getExistingDirectory(this, T(StationText::ResultsFolder), folder_->text());
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    station_ = new QLineEdit(s.records.station, recordsGroup);
    station_->setObjectName("Station");
    operator_ = new QLineEdit(s.records.operatorName, recordsGroup);
    operator_->setObjectName("Operator");
    saveEveryFailure_ = new QCheckBox(T(StationText::SaveEveryFailure), recordsGroup);
    saveEveryFailure_->setObjectName("SaveEveryFailure");
    saveEveryFailure_->setChecked(s.records.saveEveryFailure);
    records->addRow(T(StationText::ResultsFolder), folderRow);
    records->addRow(T(StationText::Station), station_);
    records->addRow(T(StationText::Operator), operator_);
    records->addRow(saveEveryFailure_);
    database_ = new QLineEdit(s.records.database, recordsGroup);
    database_->setObjectName("Database");
    // The text is checked only on OK, by ParseDatabaseTarget in Problem().
    database_->setPlaceholderText(T(StationText::DatabaseHint));
    records->addRow(T(StationText::Database), database_);
    right->addWidget(recordsGroup);

    // The stretches keep the groups at the top when one column is taller than the other.
    left->addStretch(1);
    right->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so this connection reaches the override below, and OK passes
    // through Problem(). Cancel closes without any check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void InspectionSettingsDialog::ShowZoneFields() {
    // The item data is turned back into the enum it was stored from.
    const auto mode = ZoneMode(zoneMode_->currentData().toInt());
    // Auto uses the margin, Circle the centre and radius, and both use the centre region. With
    // Off, none of these fields is enabled.
    margin_->setEnabled(mode == ZoneMode::Auto);
    for (QWidget* w : {centreX_, centreY_, radius_}) w->setEnabled(mode == ZoneMode::Circle);
    centreFraction_->setEnabled(mode != ZoneMode::Off);
}

// The number box is usable only when automatic contrast is off.
void InspectionSettingsDialog::ShowContrastField() { minContrast_->setEnabled(!minContrastAuto_->isChecked()); }

StationSettings InspectionSettingsDialog::Settings() const {
    // Starting from original_ keeps every setting the dialog does not show.
    StationSettings s = original_;
    InspectionSettings& i = s.inspection;
    i.zone.mode = ZoneMode(zoneMode_->currentData().toInt());
    i.zone.margin = margin_->value();
    i.zone.centreX = centreX_->value();
    i.zone.centreY = centreY_->value();
    i.zone.radius = radius_->value();
    i.centreFraction = centreFraction_->value();
    i.criteria.minArea = minArea_->value();
    i.criteria.maxCentre = maxCentre_->value();
    i.criteria.maxOuter = maxOuter_->value();
    // 0 in the box means no limit: for example, 0 stores an empty optional and 1200 stores 1200.
    i.criteria.maxArea = maxArea_->value() > 0 ? std::optional<long>(maxArea_->value()) : std::nullopt;
    i.criteria.levelMin = levelMin_->value();
    i.criteria.levelMax = levelMax_->value();
    i.criteria.maxClippedPercent = maxClipped_->value();
    // While the box is checked, the number in minContrast_ is dropped and automatic contrast is
    // kept.
    i.counting.minContrast = minContrastAuto_->isChecked() ? std::nullopt : std::optional<double>(minContrast_->value());
    i.counting.minDepthPercent = minDepth_->value();
    i.counting.polarity = Polarity(polarity_->currentData().toInt());
    s.view.paint = MarkPainting(paint_->currentData().toInt());
    // The default folder is kept as "the default", so that it follows the user's Pictures.
    s.records.folder = folder_->text().trimmed() == DefaultResultsFolder() ? QString() : folder_->text().trimmed();
    // Surrounding blanks are removed from each text, so a name typed with a trailing space is
    // recorded without it.
    s.records.station = station_->text().trimmed();
    s.records.operatorName = operator_->text().trimmed();
    s.records.saveEveryFailure = saveEveryFailure_->isChecked();
    s.records.database = database_->text().trimmed();
    return s;
}

QString InspectionSettingsDialog::Problem() const {
    // Checks exactly what accepting would keep, since it is built the same way as the result.
    const StationSettings s = Settings();
    // A database URL that cannot be used (a password in it included) is not kept.
    QString databaseProblem;
    // The database is checked first, and its message alone is shown; ParseDatabaseTarget's result
    // itself is not kept here.
    if (!ParseDatabaseTarget(s.records.database, ResultsFolder(s.records), databaseProblem)) return databaseProblem;
    // Empty when the inspection settings fit together, which together with the database check lets
    // the dialog close.
    return QString::fromUtf8(CheckInspectionSettings(s.inspection));
}

void InspectionSettingsDialog::accept() {
    // On a problem the warning is shown and the dialog stays open with the user's entries intact.
    if (const QString problem = Problem(); !problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    // Only reached once Problem() is empty, so a caller that reads Settings() after OK gets
    // checked settings.
    QDialog::accept();
}

}  // namespace vistrel
