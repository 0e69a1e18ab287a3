#include "Dialogs.h"

#include <QInputDialog>
#include <QLineEdit>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace vistrel {

namespace {
// The application object holds the dialogs installed in its place of Qt's, as a
// property: the dialogs are a service of the application, like its name.
constexpr const char* kInstalledDialogs = "vistrelDialogs";

QWidget* ActiveParent() { return QApplication::activeWindow(); }
}  // namespace

Dialogs& AppDialogs() {
    static QtDialogs qtDialogs;  // no state of its own
    const QCoreApplication* application = QCoreApplication::instance();
    auto* installed = application ? application->property(kInstalledDialogs).value<Dialogs*>() : nullptr;
    return installed ? *installed : qtDialogs;
}

void SetAppDialogs(Dialogs* dialogs) {
    // Without an application there is nothing to show dialogs with: Qt's stay in force.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kInstalledDialogs, QVariant::fromValue(dialogs));
}

void QtDialogs::ShowError(const QString& text) {
    QMessageBox::critical(ActiveParent(), QApplication::applicationDisplayName(), text);
}

void QtDialogs::ShowMessage(const QString& text) {
    QMessageBox::information(ActiveParent(), QApplication::applicationDisplayName(), text);
}

QMessageBox::StandardButton QtDialogs::Confirm(const QString& text, QMessageBox::StandardButtons buttons) {
    const QMessageBox::StandardButton pressed =
        QMessageBox::question(ActiveParent(), QApplication::applicationDisplayName(), text, buttons);
    return pressed == QMessageBox::NoButton ? QMessageBox::Cancel : pressed;
}

std::optional<QString> QtDialogs::OpenPicture(QWidget* parent, const QString& currentFile,
                                              const QStringList& nameFilters) {
    QFileDialog dialog(parent);
    // Any typed name is taken: Qt neither lists nor finds a file whose name is not UTF-8,
    // and would refuse its typed name as "not found"; the caller looks the name up.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (!currentFile.isEmpty()) dialog.selectFile(currentFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const QString& title, const QString& currentFile,
                                           const QStringList& nameFilters) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (!currentFile.isEmpty()) dialog.selectFile(currentFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& currentFile,
                                           const QStringList& nameFilters, const QString& defaultSuffix) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before replacing a file
    dialog.setNameFilters(nameFilters);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!currentFile.isEmpty()) dialog.selectFile(currentFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& currentFolder) {
    QFileDialog dialog(parent, title, currentFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::AskText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& proposal) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposal, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::AskPassword(QWidget* parent, const QString& title, const QString& label) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
}

}  // namespace vistrel
