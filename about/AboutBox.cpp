/*
 * Builds the About dialog, fills the shared AboutState from the executable when it is created, and
 * runs the online update check and the update download. The constructor puts defaults into the
 * empty options, lays out fixed widgets, then FormCreate records the file name, program name,
 * server folder address and version. Every window activation starts a check of the server folder's
 * index.json, and ApplyIndex copies its members into the state and onto the buttons. An activation
 * that arrives while a check or download runs only sets checkPending_, and RunPendingCheck starts
 * that check once both have ended.
 */
#include "AboutBox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>

#include <memory>

#include "AboutBuildConfig.h"
#include "AboutState.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "DownloadProgress.h"
#include "FileVersion.h"
#include "Help.h"
#include "HttpTransfer.h"
#include "MainIcon.h"
#include "DownloadName.h"
#include "UpdateIndex.h"

namespace vistrel {

namespace {

constexpr QLatin1StringView kCrLf("\r\n");

// The families are tried in order; the monospace hint steers font matching when none of them is
// installed.
QFont ConsolasFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Plain text format, so a file name that looks like markup is shown literally; each label is
// centred at the top of its fixed rectangle.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// NoFocus: the buttons are worked by mouse only and never take keyboard focus from the dialog.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setText(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

constexpr QLatin1StringView kChecking("checking...");

// The line added to "Error while downloading ..." for failures the operator could not
// otherwise tell apart; empty for the others.
QString DownloadFailureReason(FileDownload::Failure failure, qint64 maxBytes) {
    // A fixed English locale, so sizes read the same whatever the system locale is; with the
    // default IEC format, 1048576 bytes gives "1.00 MiB".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    switch (failure) {
    case FileDownload::Failure::TooLarge:
        return kCrLf + QStringLiteral("The file is larger than the limit of %1.").arg(english.formattedDataSize(maxBytes));
    case FileDownload::Failure::Checksum:
        return kCrLf + QStringLiteral("The file does not match the sha256 of the update index.");
    // Any other failure kind gets only the general "Error while downloading" line.
    default:
        return {};
    }
}

// The names a download never takes: files the program reads beside itself, which a
// download of that name would become (a settings file that does not exist yet, say).
QStringList ProgramFileNames(const AboutBoxOptions& options) {
    QStringList names = options.programFileNames;
    // The settings name follows the executable: a path ending in "Tool.bin" adds "Tool.ini", and
    // one ending in "Tool" adds the same.
    names << QFileInfo(options.executablePath).completeBaseName() + QStringLiteral(".ini")
          << QStringLiteral("Vistrel.ini") << QString(kHelpFileName);
    return names;
}

}  // namespace

QString DateSeparatorOf(const QLocale& locale) {
    // The first mark between the fields of the short date format, blanks and quotes
    // left out: "M/d/yy" gives "/", "dd.MM.yy" and "yyyy. MM. dd." give ".", "y-MM-dd" "-".
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The letters of the first field are skipped, so the search starts right after it; a format
    // that starts with a mark finds that mark at once.
    qsizetype i = 0;
    while (i < format.size() && format[i].isLetter()) ++i;
    for (; i < format.size() && !format[i].isLetter(); ++i)
        if (format[i] != u'\'' && !format[i].isSpace()) return QString(format[i]);
    // Reached when no mark other than quotes and blanks follows the first field.
    return QStringLiteral("/");
}

// The fields are always year, month, day in that order, and only the separator follows the locale;
// a locale with "dd.MM.yy" gives a date with "." between year, month and day.
QString VersionLine(const QString& version, const QDate& released, const QLocale& locale) {
    const QString separator = DateSeparatorOf(locale);
    // Zero-padded decimal: value 7 at width 2 gives "07", and a year is padded to four digits.
    const auto digits = [](int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); };
    const QString date = digits(released.year(), 4) + separator + digits(released.month(), 2) + separator +
                         digits(released.day(), 2);
    return QStringLiteral("Ver: ") + version + QStringLiteral(", Released on ") + date;
}

TAboutBox::TAboutBox(AboutState& state, QWidget* parent, AboutBoxOptions options)
    : QDialog(parent), state_(state), options_(std::move(options)) {
    // Each empty option takes its default; the folder is derived after the path, so it follows a
    // path the caller supplied.
    if (options_.executablePath.isEmpty()) options_.executablePath = QCoreApplication::applicationFilePath();
    if (options_.executableFolder.isEmpty()) options_.executableFolder = QFileInfo(options_.executablePath).absolutePath();
    if (options_.updateServerBaseUrl.isEmpty()) options_.updateServerBaseUrl = QString::fromUtf8(kUpdateServerBaseUrl);
    if (options_.defaultWebPage.isEmpty()) options_.defaultWebPage = QString::fromUtf8(kDefaultWebPage);
    if (options_.downloadFolder.isEmpty())
        options_.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A zero or negative limit means the build's limit.
    if (options_.downloadMaxBytes <= 0) options_.downloadMaxBytes = kUpdateMaxBytes;

    setObjectName(QStringLiteral("AboutBox"));
    // A fixed dialog frame without minimise or maximise, above other windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    // The fixed size, like the geometries below, is in pixels and is not adjusted to the font.
    setFixedSize(666, 165);
    setFont(ConsolasFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    // Without background filling, the white Window colour set above would not be painted behind
    // the labels.
    setAutoFillBackground(true);

    Image1 = MakeLabel(this, "Image1", QRect(8, 8, 64, 64));
    Image1->setScaledContents(true);
    // Placeholder text; FormCreate replaces it with the program name.
    Label1 = MakeLabel(this, "Label1", QRect(178, 8, 405, 32), QStringLiteral("will  update file name here"));
    Label1->setFont(ConsolasFont(27, true));
    UpdateDate = MakeLabel(this, "UpdateDate", QRect(142, 57, 473, 23), QStringLiteral("UpdateDate"));
    UpdateDate->setFont(ConsolasFont(16));
    SpeedButton_web = MakeSpeedButton(this, "SpeedButton_web", QRect(225, 98, 321, 22),
                                      QStringLiteral("More Online information "));
    SpeedButton_download = MakeSpeedButton(this, "SpeedButton_download", QRect(8, 136, 211, 27),
                                           QStringLiteral("Check for Update"));
    Copyright = MakeLabel(this, "Copyright", QRect(225, 144, 276, 13),
                          QStringLiteral("Copyright \u00A9 2021 Vistrel"));

    Action_check_for_update = new QAction(QStringLiteral("Check for Update"), this);
    Action_check_for_update->setObjectName(QStringLiteral("Action_check_for_update"));
    connect(Action_check_for_update, &QAction::triggered, this, &TAboutBox::Action_check_for_updateExecute);
    // The button only triggers the action, so a click and any other trigger of the action reach
    // the same handler.
    connect(SpeedButton_download, &QToolButton::clicked, Action_check_for_update, &QAction::trigger);
    connect(SpeedButton_web, &QToolButton::clicked, this, &TAboutBox::SpeedButton_webClick);

    // Runs after every widget exists, because it writes to them.
    FormCreate();

    // Centres the box on the primary screen's available area; with no screen, the box stays where
    // Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::FormCreate() {
    const QFileInfo executable(options_.executablePath);
    state_.UpdateFileName = executable.fileName();
    // The state is shared between boxes, so a digest from an earlier box's check must not stay
    // paired with the executable's own name.
    state_.UpdateFileSha256.clear();
    state_.ProgramName = ProgramNameOf(state_.UpdateFileName);
    // The base address plus the program name and "/": a program name "Tool" gives the base
    // followed by "Tool/".
    state_.ServerFolderUrl = options_.updateServerBaseUrl + state_.ProgramName + QStringLiteral("/");
    setWindowTitle(QStringLiteral("About %1").arg(state_.ProgramName));

    const QPixmap icon = MainIconPixmap();
    Image1->setPixmap(icon);
    Image1->resize(icon.size());  // the image takes its picture's size

    Label1->setToolTip(executable.absoluteFilePath());
    Label1->setText(state_.ProgramName);

    // The release date shown is the executable's modification time in local time, not a value from
    // its version record.
    const QDate released = executable.lastModified().toLocalTime().date();
    // Gives the unknown-version text when the file has no readable record.
    state_.CurrentVersion = ReadFileVersion(options_.executablePath);
    UpdateDate->setText(VersionLine(state_.CurrentVersion, released, QLocale()));
}

// The base class handles the event first and its result is returned, so an activation is never
// swallowed; every activation, including a return from another window, starts or queues a check.
bool TAboutBox::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

void TAboutBox::FormActivate() {
    // Only a flag is set, so any number of activations during a check or download collapse into
    // one later check.
    if (downloading_ || check_ != nullptr) {
        checkPending_ = true;
        return;
    }
    StartOnlineCheck();
}

void TAboutBox::StartOnlineCheck() {
    state_.UpdateMessage.clear();
    // StartOnlineCheck is only reached with no check running, so the saved caption is never
    // "checking..." itself.
    captionBeforeCheck_ = SpeedButton_download->text();
    SpeedButton_download->setText(kChecking);
    check_ = new Fetch(QUrl(state_.ServerFolderUrl + QStringLiteral("index.json")),
                       FetchLimits{options_.indexTimeout, 1 << 20}, this);
    // check_ is cleared before ApplyIndex and the signal, so listeners see no check running and
    // RunPendingCheck can start the next one.
    connect(check_, &Fetch::finished, this, [this] {
        const std::optional<QByteArray> body = check_->Body();
        // deleteLater, not delete, because this runs inside the Fetch's own finished signal.
        check_->deleteLater();
        check_ = nullptr;
        SpeedButton_download->setText(captionBeforeCheck_);
        const bool succeeded = ApplyIndex(body);
        emit onlineCheckFinished(succeeded);
        RunPendingCheck();
    });
}

// Called when a check or a download ends; starts a deferred check only when neither is running.
void TAboutBox::RunPendingCheck() {
    if (!checkPending_ || downloading_ || check_ != nullptr) return;
    checkPending_ = false;
    StartOnlineCheck();
}

bool TAboutBox::get_onlin_info2() {
    QEventLoop loop;
    // A check already running ends first; then this one runs.
    while (check_ != nullptr) {
        // Queued, so the quit arrives after the finished handler has cleared check_. Each pass
        // connects to the current check, because a pending check may start another one, and the
        // loop then waits again.
        connect(check_, &Fetch::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    bool result = false;
    StartOnlineCheck();
    const auto connection = connect(this, &TAboutBox::onlineCheckFinished, &loop, [&](bool succeeded) {
        result = succeeded;
        loop.quit();
    });
    // User input is held back until the answer is in, while timers and network events keep
    // running.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Removes the handler, whose captures are locals of this call, before they go out of scope.
    disconnect(connection);
    return result;
}

bool TAboutBox::ApplyIndex(const std::optional<QByteArray>& body) {
    // Every failure shows the same message on the download button and returns false.
    const auto fail = [this] {
        state_.UpdateMessage = QStringLiteral("Web site upgrade not available.");
        SpeedButton_download->setText(state_.UpdateMessage);
        return false;
    };
    if (!body) return fail();
    const auto index = UpdateIndex::Parse(*body);
    if (!index) return fail();
    // Each member is stored as soon as it is read: a later missing one keeps them. The
    // file's digest belongs to its name and is taken with it.
    const auto fileName = index->Value(QStringLiteral("file_name"));
    if (!fileName) return fail();
    state_.UpdateFileName = *fileName;
    // Read together with the name; empty when the index gives no digest.
    state_.UpdateFileSha256 = index->Value(QStringLiteral("sha256")).value_or(QString());
    const auto version = index->Value(QStringLiteral("version"));
    if (!version) return fail();
    state_.OnlineVersion = *version;
    const auto website = index->Value(QStringLiteral("website"));
    if (!website) return fail();
    state_.OnlineWebsite = *website;

    SpeedButton_web->setToolTip(state_.OnlineWebsite);
    state_.UpdateMessage =
        QStringLiteral("Version:  ") + state_.OnlineVersion + kCrLf + QStringLiteral("available online");
    SpeedButton_download->setToolTip(state_.UpdateMessage + kCrLf + QStringLiteral("Click to Download"));
    if (state_.CurrentVersion != state_.OnlineVersion)
        SpeedButton_download->setText(QStringLiteral("Different ") + state_.UpdateMessage);
    return true;
}

void TAboutBox::Action_check_for_updateExecute() {
    if (downloading_) return;  // the running download has its own window
    // Copies made before the question, so the name and digest confirmed stay paired even if a
    // check rewrites the state meanwhile.
    const QString name = state_.UpdateFileName;
    const QString sha256 = state_.UpdateFileSha256;
    const QString shownName = ElidedFileName(name);
    const QString question = QStringLiteral("File: ") + shownName + kCrLf + QStringLiteral("Version: ") +
                             state_.OnlineVersion + kCrLf + QStringLiteral("download online?");
    const auto answer = AppDialogs().Confirm(question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only Yes continues; No, Cancel or closing the question does nothing.
    if (answer != QMessageBox::Yes) return;

    // A blank name from the index is dropped without any message.
    if (IsBlankFileName(name)) return;
    const QString failure = QStringLiteral("Error while downloading ") + shownName;
    // Never write outside the folder, nor under the running program's name.
    if (!IsPlainFileName(name) || name == QFileInfo(options_.executablePath).fileName()) {
        AppDialogs().ShowMessage(failure);
        return;
    }

    FileDownload::Request request;
    request.url = FileUrlIn(state_.ServerFolderUrl, name);
    request.fileName = name;
    request.maxBytes = options_.downloadMaxBytes;
    request.idleTimeout = options_.downloadIdleTimeout;
    // Empty when the index gave no digest.
    request.sha256 = sha256.trimmed().toLatin1();
    request.reservedNames = ProgramFileNames(options_);

    // While this flag is set, activations only queue a check and a second trigger of the action
    // returns at once.
    downloading_ = true;
    SpeedButton_download->setEnabled(false);
    std::unique_ptr<FileDownload> download;
    // The program's folder when it takes a new file; an installed program's folder does
    // not, and the user's download folder takes its place.
    for (const QString& folder : {options_.executableFolder, options_.downloadFolder}) {
        // Only the download folder is created when missing; the executable's folder is used only
        // if it already exists.
        if (folder == options_.downloadFolder) QDir().mkpath(folder);
        request.folder = folder;
        download = std::make_unique<FileDownload>(request);
        RunDownloadWithProgress(*download, name, this);
        // Only a folder failure moves on to the next folder; being saved, another failure or a
        // cancel ends the loop.
        if (download->FailureKind() != FileDownload::Failure::Folder) break;
    }
    downloading_ = false;
    SpeedButton_download->setEnabled(true);

    // The list has two folders, so the loop ran at least once and download is set.
    switch (download->CurrentState()) {
    case FileDownload::State::Saved:
        AppDesktop().OpenUrl(QUrl::fromLocalFile(download->SavedPath()));
        break;
    case FileDownload::State::Failed:
        AppDialogs().ShowMessage(failure + DownloadFailureReason(download->FailureKind(), options_.downloadMaxBytes));
        break;
    case FileDownload::State::Cancelled:  // by the operator, or by a window closing
    // Nothing is shown for these states.
    case FileDownload::State::Running:
        break;
    }
    // An activation during the download is served now that it has ended.
    RunPendingCheck();
}

void TAboutBox::SpeedButton_webClick() {
    // Only web addresses from the index are handed to the desktop; anything else (a local
    // file, another program's scheme) gives the product's page instead.
    const QUrl website(state_.OnlineWebsite, QUrl::StrictMode);
    // Parsed strictly; a "file" address, an empty host or any scheme other than http or https
    // selects the default page.
    const bool isWebPage = website.isValid() && !website.host().isEmpty() &&
                           (website.scheme() == QLatin1String("https") || website.scheme() == QLatin1String("http"));
    AppDesktop().OpenUrl(isWebPage ? website : QUrl(options_.defaultWebPage));
}

// The box lives on the stack, so it is destroyed as soon as the modal run returns.
void ShowAboutBox(AboutState& state, QWidget* parent, AboutBoxOptions options) {
    TAboutBox box(state, parent, std::move(options));
    box.exec();
}

// The owner becomes the parent and deletes it; the constructor has already filled the state before
// the box is hidden.
TAboutBox* CreateStartupAboutBox(AboutState& state, QWidget* owner) {
    auto* box = new TAboutBox(state, owner);
    box->hide();
    return box;
}

}  // namespace vistrel
