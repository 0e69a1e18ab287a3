#pragma once
// The About box: program name, icon, version and date of the executable, and the two
// buttons of the online update check.

#include <QDialog>
#include <QString>

#include <chrono>

class QLabel;
class QToolButton;
class QAction;

namespace vistrel {

// What an About box works on. Empty texts take the running program's values and the
// build's settings.
struct AboutBoxOptions {
    QString executablePath;       // whose name, version record and date are shown
    QString executableFolder;     // where an update is saved; default: executablePath's folder
    QString updateServerBaseUrl;  // ends in "NAS_file_Share/"
    QString defaultWebPage;
    std::chrono::milliseconds indexTimeout{10'000};
    std::chrono::milliseconds downloadIdleTimeout{30'000};
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr, AboutBoxOptions options = {});

    // Fetches the update index and shows its answer on the buttons; true on success.
    bool get_onlin_info2();
    // The download button's action: confirm, download beside the executable, open.
    void Action_check_for_updateExecute();
    // "More Online information ": opens the web page of the last check, or the default.
    void SpeedButton_webClick();

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    AboutBoxOptions options_;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* UpdateDate;
    QToolButton* SpeedButton_web;
    QToolButton* SpeedButton_download;
    QLabel* Copyright;
    QAction* Action_check_for_update;
    bool busy_ = false;          // a transfer of this box is running
    bool checkPending_ = false;  // the box was activated meanwhile
};

// Version1Click: shows a new About box modally and destroys it when it is closed.
void ShowAboutBox(QWidget* parent, AboutBoxOptions options = {});

// The box the program creates at start-up and never shows, so that the About state is
// filled from the start. Owned by `owner`.
TAboutBox* CreateStartupAboutBox(QWidget* owner);

// The date line: "Ver: " + version + ", Released on " + the date as yyyy/mm/dd with
// each "/" replaced by `locale`'s date separator.
QString VersionLine(const QString& version, const QDate& released, const QLocale& locale);
// The mark between the fields of `locale`'s short date format ("/" if it has none).
QString DateSeparatorOf(const QLocale& locale);

}  // namespace vistrel
