#pragma once
// The About box: program name, icon, version and date of the executable, and the two
// buttons of the online update check.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "AboutState.h"

class QLabel;
class QToolButton;
class QAction;

namespace vistrel {
class Fetch;
class FileDownload;
}  // namespace vistrel

namespace vistrel {

// What an About box works on. Empty texts take the running program's values and the
// build's settings.
struct AboutBoxOptions {
    QString executablePath;       // whose name, version record and date are shown
    QString executableFolder;     // where an update is saved; default: executablePath's folder
    QString downloadFolder;       // where it is saved when that folder takes no new file;
                                  // default: the user's download folder
    QString updateServerBaseUrl;  // ends in "NAS_file_Share/"
    QString defaultWebPage;
    std::chrono::milliseconds indexTimeout{10'000};
    std::chrono::milliseconds downloadIdleTimeout{30'000};
    qint64 downloadMaxBytes = 0;  // 0: the build's VISTREL_UPDATE_MAX_BYTES
    // Names of other files the program reads (the main window's settings file and
    // lock), which a download never takes: it is saved as "name (1).ext" instead. The
    // box adds the executable's settings file (<name>.ini), Vistrel.ini and Help.chm.
    QStringList programFileNames;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The box fills `state` as it is created and its update checks read and extend it;
    // `state` outlives the box.
    explicit TAboutBox(AboutState& state, QWidget* parent = nullptr, AboutBoxOptions options = {});

    // Fetches the update index and shows its answer on the buttons; true on success.
    // Returns when the answer is in (an activation runs the same check without waiting).
    bool get_onlin_info2();
    // True while a check of this box awaits its index.
    bool IsChecking() const { return check_ != nullptr; }

signals:
    // A check of this box has ended with this result.
    void onlineCheckFinished(bool succeeded);

public:
    // The download button's action: confirm, download beside the executable, open.
    void Action_check_for_updateExecute();
    // "More Online information ": opens the web page of the last check, or the default.
    void SpeedButton_webClick();

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    // Starts a check; its answer arrives later (onlineCheckFinished). While it runs the
    // download button reads "checking..."; the box takes input all the while.
    void StartOnlineCheck();
    bool ApplyIndex(const std::optional<QByteArray>& body);
    void RunPendingCheck();

    AboutState& state_;
    AboutBoxOptions options_;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* UpdateDate;
    QToolButton* SpeedButton_web;
    QToolButton* SpeedButton_download;
    QLabel* Copyright;
    QAction* Action_check_for_update;
    Fetch* check_ = nullptr;       // the running check, owned by the box
    QString captionBeforeCheck_;   // the download button's caption when it started
    bool downloading_ = false;     // a download of this box is running
    bool checkPending_ = false;    // the box was activated meanwhile
};

// Version1Click: shows a new About box on `state` modally and destroys it when it is
// closed.
void ShowAboutBox(AboutState& state, QWidget* parent, AboutBoxOptions options = {});

// The box the program creates at start-up and never shows, so that `state` is filled
// from the start. Owned by `owner`.
TAboutBox* CreateStartupAboutBox(AboutState& state, QWidget* owner);

// The date line: "Ver: " + version + ", Released on " + the date as yyyy/mm/dd with
// each "/" replaced by `locale`'s date separator.
QString VersionLine(const QString& version, const QDate& released, const QLocale& locale);
// The mark between the fields of `locale`'s short date format ("/" if it has none).
QString DateSeparatorOf(const QLocale& locale);

}  // namespace vistrel
