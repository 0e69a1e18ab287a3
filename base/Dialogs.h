#pragma once
// Every message box, confirmation and file dialog of the program goes through this
// interface. The program uses Qt's dialogs (QtDialogs); tests install a recorder that
// answers and remembers (tests/support/RecordingDialogs.h).

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace vistrel {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal error box with one OK button.
    virtual void ShowError(const QString& text) = 0;
    // A plain modal message box (the application's title, the text, one OK button).
    virtual void ShowMessage(const QString& text) = 0;
    // A modal confirmation with the given buttons; returns the button pressed
    // (QMessageBox::Cancel when the box is closed otherwise).
    virtual QMessageBox::StandardButton Confirm(const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
    // The open-picture dialog: returns the confirmed file, or nothing when cancelled. A
    // typed name comes back as typed, also when no file of that name exists (the caller
    // looks it up and reports it). `nameFilters` are Qt file-dialog filters such as
    // "Pictures (*.png *.jpg)".
    virtual std::optional<QString> OpenPicture(QWidget* parent, const QString& currentFile,
                                               const QStringList& nameFilters) = 0;
    // A file to read, chosen in a dialog titled `title` that starts at `currentFile`:
    // returns the confirmed file, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& currentFile,
                                            const QStringList& nameFilters) = 0;
    // A file to write: the dialog asks before an existing file is replaced, and adds
    // `defaultSuffix` to a name without one. Returns the confirmed file, or nothing.
    virtual std::optional<QString> SaveFile(QWidget* parent, const QString& title, const QString& currentFile,
                                            const QStringList& nameFilters, const QString& defaultSuffix) = 0;
    // A folder chosen in a dialog titled `title` that starts at `currentFolder`: returns
    // the confirmed folder, or nothing when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& currentFolder) = 0;
    // A one-line text asked for in a modal box with OK and Cancel, `proposal` filled in:
    // returns the text, or nothing when cancelled.
    virtual std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& proposal) = 0;
    // A password asked for in a modal box with OK and Cancel, typed unseen: returns it,
    // or nothing when cancelled.
    virtual std::optional<QString> AskPassword(QWidget* parent, const QString& title, const QString& label) = 0;
};

// The dialogs in force: Qt's unless a test installed others.
Dialogs& AppDialogs();
// Installs `dialogs` (not owned) in the running application or, with nullptr, Qt's again.
void SetAppDialogs(Dialogs* dialogs);

// The dialogs of Qt Widgets.
class QtDialogs final : public Dialogs {
public:
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    QMessageBox::StandardButton Confirm(const QString& text, QMessageBox::StandardButtons buttons) override;
    std::optional<QString> OpenPicture(QWidget* parent, const QString& currentFile,
                                       const QStringList& nameFilters) override;
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& currentFile,
                                    const QStringList& nameFilters) override;
    std::optional<QString> SaveFile(QWidget* parent, const QString& title, const QString& currentFile,
                                    const QStringList& nameFilters, const QString& defaultSuffix) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& currentFolder) override;
    std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& proposal) override;
    std::optional<QString> AskPassword(QWidget* parent, const QString& title, const QString& label) override;
};

}  // namespace vistrel
