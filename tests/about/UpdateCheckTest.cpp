// The online update check against a loopback server: reading the index, the buttons'
// captions and hints, downloading and the web page.
#include <QApplication>
#include <QCryptographicHash>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "AboutBox.h"
#include "AboutState.h"
#include "HttpTransfer.h"
#include "LoopbackHttpServer.h"
#include "StreamingHttpServer.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "UpdateIndex.h"

namespace vistrel {
namespace {

using testing::CannedResponse;

// The request path the tests expect for the index: the base from Options ends in
// "NAS_file_Share/", followed by the executable's file name as copied in SetUp and index.json.
const QByteArray kIndexPath = "/NAS_file_Share/Vistrel/index.json";
const QString kNoUpdate = QStringLiteral("Web site upgrade not available.");
// The file request sits in the same server folder as the index. Its name is percent-encoded, so
// "Vistrel 4.0.bin" is asked for as "Vistrel%204.0.bin".
const QByteArray kFilePath = "/NAS_file_Share/Vistrel/update.bin";
// 400,000 bytes / 1024 = 390.625 KiB, shown rounded as "390.63 KiB" in the too-large message.
constexpr qint64 kMaxBytes = 400'000;  // the tests' download limit
// The same value serves as both the index timeout and the download idle timeout. Stalled-server
// cases therefore fail after about two seconds each.
constexpr std::chrono::milliseconds kTestTimeout{2'000};

// The values are pasted into the JSON text without escaping, so only plain names go through here.
// Names with quotes, control characters or odd code points are built with QJsonDocument instead.
QByteArray Index(const char* fileName, const char* version, const char* website = "https://example.org/v") {
    return QStringLiteral(R"({"file_name": "%1", "version": "%2", "website": "%3"})")
        .arg(QString::fromUtf8(fileName), QString::fromUtf8(version), QString::fromUtf8(website))
        .toUtf8();
}

// An About box for a program "Vistrel" with version 3.0.65535.7, in a folder of its own,
// looking for updates on the loopback server.
class UpdateCheck : public ::testing::Test {
protected:
    // The fixture program carries the version record that the box reads as the running version,
    // 3.0.65535.7. Index versions are compared against that.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        executable_ = folder_.filePath(QStringLiteral("Vistrel"));
        // The copy gets the executable's plain name, which the checks below expect as the default
        // UpdateFileName and as a file that a download may never take.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTREL_NOTE_FIXTURE), executable_));
    }

    AboutBoxOptions Options(const QString& base) const {
        AboutBoxOptions options;
        options.executablePath = executable_;
        // The base from the servers ends in "/", so appending here gives ".../NAS_file_Share/",
        // under which the box asks for its own folder.
        options.updateServerBaseUrl = base + QStringLiteral("NAS_file_Share/");
        options.defaultWebPage = QStringLiteral("https://wiki.example.org/Vistrel");
        // Short enough for the tests of silent servers, long enough for a loaded machine
        // (and the sanitizer build) to serve the others in time.
        options.indexTimeout = kTestTimeout;
        options.downloadIdleTimeout = kTestTimeout;
        // Downloads land here when the executable's folder cannot take the file (see
        // AFolderThatTakesNoFileGivesWayToTheDownloadFolder).
        options.downloadFolder = downloads_.path();
        options.downloadMaxBytes = kMaxBytes;
        return options;
    }

    std::unique_ptr<TAboutBox> NewBox() { return NewBox(server_.BaseUrl()); }
    std::unique_ptr<TAboutBox> NewBox(const QString& base) {
        // Every box is built on the fixture's single state_, so what one check stores is seen by
        // later boxes of the same test.
        return std::make_unique<TAboutBox>(state_, nullptr, Options(base));
    }

    static QToolButton* Download(TAboutBox& box) {
        // The buttons are looked up by object name in the box's widget tree, the same names its
        // layout gives them.
        return box.findChild<QToolButton*>(QStringLiteral("SpeedButton_download"));
    }
    static QToolButton* Web(TAboutBox& box) { return box.findChild<QToolButton*>(QStringLiteral("SpeedButton_web")); }
    static void Activate(TAboutBox& box) {
        // The activation is sent synchronously to the box. Per the tests below, the box then
        // starts an asynchronous index check, so no window manager has to activate a real window.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&box, &activate);
    }
    // Waits until `count` checks of the box have ended since `finished` began recording.
    static void WaitForChecks(QSignalSpy& finished, int count) {
        while (finished.size() < count) ASSERT_TRUE(finished.wait(5000));
    }
    QStringList FolderEntries() const {
        // Hidden files are included and names are sorted, so a leftover temporary file of any name
        // makes the comparison with the expected list fail.
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The About state the test's boxes share, empty at the start of each test.
    AboutState state_;
    // Holds the copied executable. Unless executableFolder is set, downloads are saved here beside
    // it.
    QTemporaryDir folder_;
    QTemporaryDir downloads_;  // stands for the user's download folder
    QString executable_;
    // The fixture owns exactly one server and one of each recorder per test. The recording desktop
    // holds the app-wide desktop slot until the fixture is destroyed.
    testing::LoopbackHttpServer server_;
    testing::RecordingDialogs dialogs_;
    testing::RecordingDesktop desktop_;
};

TEST_F(UpdateCheck, SameVersionKeepsTheCaptionAndSetsTheHints) {
    // The version equals the running one, so the caption keeps its layout text. The tooltip gets
    // UpdateMessage plus a "Click to Download" line, and all three index members reach state_.
    server_.SetJson(kIndexPath, Index("Vistrel-3.0.tar.gz", "3.0.65535.7", "https://example.org/vistrel"));
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Check for Update"));
    EXPECT_EQ(Download(*box)->toolTip(),
              QStringLiteral("Version:  3.0.65535.7\r\navailable online\r\nClick to Download"));
    EXPECT_EQ(Web(*box)->toolTip(), QStringLiteral("https://example.org/vistrel"));
    EXPECT_EQ(state_.UpdateFileName, QStringLiteral("Vistrel-3.0.tar.gz"));
    EXPECT_EQ(state_.OnlineVersion, QStringLiteral("3.0.65535.7"));
    EXPECT_EQ(state_.OnlineWebsite, QStringLiteral("https://example.org/vistrel"));
    EXPECT_EQ(state_.UpdateMessage, QStringLiteral("Version:  3.0.65535.7\r\navailable online"));
}

TEST_F(UpdateCheck, AnyOtherVersionIsReportedAsDifferent) {
    // Versions are compared as exact text: a leading zero ("07") or a trailing space already makes
    // a different version, as does any newer or older number.
    for (const char* version : {"3.0.65535.8", "2.9.0.0", "3.0.65535.07", "3.0.65535.7 "}) {
        server_.SetJson(kIndexPath, Index("Vistrel.tar.gz", version));
        auto box = NewBox();
        EXPECT_TRUE(box->get_onlin_info2()) << version;
        EXPECT_EQ(Download(*box)->text(),
                  QStringLiteral("Different Version:  %1\r\navailable online").arg(QString::fromUtf8(version)));
    }
}

TEST_F(UpdateCheck, FailuresShowThatNoUpgradeIsAvailable) {
    // The pad member alone is 1 << 20 bytes, so with the other members the text exceeds the
    // largest index accepted, which IndexUpToTheLimitIsAccepted shows is exactly 1 << 20 bytes.
    const QByteArray oversized = "{\"file_name\":\"x\",\"version\":\"1\",\"website\":\"w\",\"pad\":\"" +
                                 QByteArray(1 << 20, 'p') + "\"}";
    const struct {
        const char* what;
        CannedResponse response;
    } cases[] = {
        {"not found", {404, Index("x", "1")}},
        {"server error", {500, Index("x", "1")}},
        {"not JSON", {200, "Version 1.2.3.4"}},
        {"empty body", {200, ""}},
        {"array", {200, "[" + Index("x", "1") + "]"}},
        {"string", {200, "\"x\""}},
        {"trailing garbage", {200, Index("x", "1") + "}"}},
        {"missing file_name", {200, R"({"version": "1", "website": "w"})"}},
        {"slow server", {200, Index("x", "1"), CannedResponse::Mode::Stall}},
        {"oversized with length", {200, oversized}},
        {"oversized without length", {200, oversized, CannedResponse::Mode::NoLength}},
        {"body cut short", {200, Index("x", "1"), CannedResponse::Mode::CutShort}},
    };
    // Each case uses a fresh box on the same state_. Every failure must reset the caption and
    // UpdateMessage to kNoUpdate, put the executable's name back as UpdateFileName, and leave the
    // tooltip empty.
    for (const auto& c : cases) {
        server_.Set(kIndexPath, c.response);
        auto box = NewBox();
        EXPECT_FALSE(box->get_onlin_info2()) << c.what;
        EXPECT_EQ(Download(*box)->text(), kNoUpdate) << c.what;
        EXPECT_EQ(state_.UpdateMessage, kNoUpdate) << c.what;
        EXPECT_EQ(state_.UpdateFileName, QStringLiteral("Vistrel")) << c.what;
        EXPECT_TRUE(Download(*box)->toolTip().isEmpty()) << c.what;
    }
}

TEST_F(UpdateCheck, UnreachableServerShowsThatNoUpgradeIsAvailable) {
    // UnreachableBaseUrl gives a port that was just released, so the connection is refused rather
    // than timing out.
    auto box = NewBox(testing::UnreachableBaseUrl());
    EXPECT_FALSE(box->get_onlin_info2());
    EXPECT_EQ(Download(*box)->text(), kNoUpdate);
}

TEST_F(UpdateCheck, IndexUpToTheLimitIsAccepted) {
    // Builds an index of exactly 1 << 20 bytes: the closing brace is dropped, an empty pad member
    // is appended, and padding is inserted inside it.
    QByteArray index = Index("x", "3.0.65535.7");
    index.chop(1);
    index += ",\"pad\":\"\"}";
    // index.size() - 2 is the point between the pad's two quotes (…"pad":"|"}). The inserted count
    // is 1 << 20 minus the current size, which makes the total exactly the limit.
    index.insert(index.size() - 2, QByteArray((1 << 20) - index.size(), 'p'));
    ASSERT_EQ(index.size(), 1 << 20);
    server_.SetJson(kIndexPath, index);
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
}

// The members are read as file_name, then version, then website, and reading stops at the first
// one missing. What was read before stays in state_, while later fields keep their values from the
// earlier check.
TEST_F(UpdateCheck, MembersReadBeforeAMissingOneAreKept) {
    // An earlier successful check of this run.
    server_.SetJson(kIndexPath, Index("old.tar.gz", "1.1.1.1", "https://old.example.org"));
    ASSERT_TRUE(NewBox()->get_onlin_info2());

    // Keys are matched case-sensitively: file_name is read, "Version" does not count, so
    // OnlineVersion and OnlineWebsite keep the first check's values.
    server_.SetJson(kIndexPath, R"({"file_name": "new.tar.gz", "Version": "2.2.2.2", "website": "https://new"})");
    auto box = NewBox();
    EXPECT_FALSE(box->get_onlin_info2());  // "Version" is not "version"
    EXPECT_EQ(state_.UpdateFileName, QStringLiteral("new.tar.gz"));
    EXPECT_EQ(state_.OnlineVersion, QStringLiteral("1.1.1.1"));
    EXPECT_EQ(state_.OnlineWebsite, QStringLiteral("https://old.example.org"));

    // Now version is read too, but website is missing, so only OnlineWebsite stays from the first
    // check and the check still fails.
    server_.SetJson(kIndexPath, R"({"file_name": "newer.tar.gz", "version": "3.3.3.3"})");
    box = NewBox();
    EXPECT_FALSE(box->get_onlin_info2());
    EXPECT_EQ(state_.UpdateFileName, QStringLiteral("newer.tar.gz"));
    EXPECT_EQ(state_.OnlineVersion, QStringLiteral("3.3.3.3"));
    EXPECT_EQ(state_.OnlineWebsite, QStringLiteral("https://old.example.org"));
    EXPECT_TRUE(Web(*box)->toolTip().isEmpty());  // hints only come from a successful check
}

// Parse is called directly. Keys are compared after unescaping, the first of repeated keys wins,
// non-string values come back as compact JSON text, and a leading UTF-8 byte order mark is
// skipped.
TEST_F(UpdateCheck, IndexMembersFollowTheReadingRules) {
    const struct {
        const char* what;
        const char* json;
        const char* fileName;
        const char* version;
        const char* website;
    } cases[] = {
        {"other order, extra keys",
         R"({"notes": {"a": [1, "}"]}, "website": "w", "size": 5, "version": "1.2.3.4", "file_name": "f"})", "f",
         "1.2.3.4", "w"},
        {"repeated keys: the first counts",
         R"({"file_name": "first", "version": "1.0.0.0", "file_name": "second", "website": "w", "version": "2"})",
         "first", "1.0.0.0", "w"},
        {"escapes resolved", R"({"file_name": "a\u00e9\"b", "version": "1\/2", "website": "w\\x"})", "a\u00e9\"b",
         "1/2", "w\\x"},
        {"escaped key names count", R"({"file\u005fname": "f", "version": "v", "website": "w"})", "f", "v", "w"},
        {"non-string values as their JSON text",
         R"({"file_name": 12, "version": 1.5, "website": {"url": [true, null]}})", "12", "1.5",
         R"({"url":[true,null]})"},
        {"null and booleans", R"({"file_name": null, "version": true, "website": false})", "null", "true", "false"},
        {"byte order mark", "\xEF\xBB\xBF{\"file_name\": \"f\", \"version\": \"v\", \"website\": \"w\"}", "f", "v", "w"},
    };
    for (const auto& c : cases) {
        const auto index = UpdateIndex::Parse(QByteArray(c.json));
        ASSERT_TRUE(index) << c.what;
        EXPECT_EQ(index->Value(QStringLiteral("file_name")), QString::fromUtf8(c.fileName)) << c.what;
        EXPECT_EQ(index->Value(QStringLiteral("version")), QString::fromUtf8(c.version)) << c.what;
        EXPECT_EQ(index->Value(QStringLiteral("website")), QString::fromUtf8(c.website)) << c.what;
    }
    // The same through the box.
    server_.SetJson(kIndexPath, cases[1].json);
    // The repeated-keys case read through a box must store the first file_name and version as
    // well.
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
    EXPECT_EQ(state_.UpdateFileName, QStringLiteral("first"));
    EXPECT_EQ(state_.OnlineVersion, QStringLiteral("1.0.0.0"));
}

TEST_F(UpdateCheck, EveryActivationChecksAgain) {
    // Each WindowActivate starts a check of its own. onlineCheckFinished fires once per ended
    // check, which WaitForChecks counts.
    server_.SetJson(kIndexPath, Index("f", "9.9.9.9"));
    auto box = NewBox();
    QSignalSpy finished(box.get(), &TAboutBox::onlineCheckFinished);
    Activate(*box);
    WaitForChecks(finished, 1);
    EXPECT_EQ(server_.CountOf(kIndexPath), 1);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));

    // A later check that finds the running version leaves the earlier caption.
    server_.SetJson(kIndexPath, Index("f", "3.0.65535.7"));
    // The second check finds the running version: the earlier "Different Version" caption is kept,
    // while the tooltip is replaced by this check's message.
    Activate(*box);
    WaitForChecks(finished, 2);
    EXPECT_EQ(server_.CountOf(kIndexPath), 2);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));
    EXPECT_EQ(Download(*box)->toolTip(), QStringLiteral("Version:  3.0.65535.7\r\navailable online\r\nClick to Download"));
}

// get_onlin_info2 waits for the stalled index until kTestTimeout (2 s) while the event loop keeps
// running. The 10 ms timer must fire at least once meanwhile.
TEST_F(UpdateCheck, TheProgramKeepsRunningWhileTheIndexIsAwaited) {
    server_.Set(kIndexPath, {200, "", CannedResponse::Mode::Stall});
    auto box = NewBox();
    int ticks = 0;
    QTimer ticker;  // stands for the frame pump and the paint requests of the windows
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    EXPECT_FALSE(box->get_onlin_info2());
    EXPECT_GT(ticks, 0);
}

TEST_F(UpdateCheck, AnActivatedBoxTakesInputWhileItsCheckRuns) {
    // An earlier check left a caption; the slow one shows "checking..." over it meanwhile.
    server_.SetJson(kIndexPath, Index("f", "9.9.9.9", "https://example.org/index-page"));
    // The first, synchronous check stores the index's website, which the web button opens while
    // the later check is still pending.
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    server_.Set(kIndexPath, {200, "", CannedResponse::Mode::Stall});
    QSignalSpy finished(box.get(), &TAboutBox::onlineCheckFinished);

    // After an activation the box shows "checking..." at once and reports IsChecking. Input keeps
    // working: the web button opens the stored website before the stalled check ends.
    Activate(*box);  // returns at once
    EXPECT_TRUE(box->IsChecking());
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("checking..."));
    Web(*box)->click();  // the box answers while the index is awaited
    EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/index-page"))});

    WaitForChecks(finished, 1);
    EXPECT_FALSE(box->IsChecking());
    // The finished signal carries the check's result, which is false for the stalled index that
    // ran into its timeout.
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(Download(*box)->text(), kNoUpdate);
}

TEST_F(UpdateCheck, ACheckThatFindsTheSameVersionPutsTheEarlierCaptionBack) {
    server_.SetJson(kIndexPath, Index("f", "9.9.9.9"));
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    server_.SetJson(kIndexPath, Index("f", "3.0.65535.7"));
    QSignalSpy finished(box.get(), &TAboutBox::onlineCheckFinished);
    // The caption reads "checking..." while the index is awaited. Because the check then finds the
    // running version, the caption from before the check is put back.
    Activate(*box);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("checking..."));
    WaitForChecks(finished, 1);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));
}

TEST_F(UpdateCheck, AnActivationDuringACheckRunsItsCheckAfterwards) {
    server_.Set(kIndexPath, {200, "", CannedResponse::Mode::Stall});
    auto box = NewBox();
    QSignalSpy finished(box.get(), &TAboutBox::onlineCheckFinished);
    Activate(*box);
    // Waiting until the server has actually received the first request ensures that the index set
    // next is only served to the follow-up check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.CountOf(kIndexPath) == 1; }, 5000));
    server_.SetJson(kIndexPath, Index("f", "9.9.9.9"));
    Activate(*box);  // the index of the first check is still awaited
    // Activations during a running check are merged into a single pending follow-up. The request
    // count stays 1 until the first check ends.
    Activate(*box);  // several activations meanwhile give one more check
    EXPECT_EQ(server_.CountOf(kIndexPath), 1);  // no second request while the first runs
    WaitForChecks(finished, 2);
    // The short wait after the second check ends gives any third check the chance to show up,
    // which the counts of 2 below rule out.
    QTest::qWait(50);
    EXPECT_EQ(server_.CountOf(kIndexPath), 2);
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));
}

TEST_F(UpdateCheck, ANewBoxStartsFromTheLayoutButKeepsTheOnlineState) {
    server_.SetJson(kIndexPath, Index("f.tar.gz", "9.9.9.9", "https://w"));
    // The first box stores the online state. The second box is built from the layout: default
    // caption, empty tooltip and UpdateFileName reset to the executable's name, while
    // OnlineVersion and OnlineWebsite stay.
    ASSERT_TRUE(NewBox()->get_onlin_info2());
    auto box = NewBox();
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Check for Update"));
    EXPECT_TRUE(Download(*box)->toolTip().isEmpty());
    EXPECT_EQ(state_.UpdateFileName, QStringLiteral("Vistrel"));
    EXPECT_EQ(state_.OnlineVersion, QStringLiteral("9.9.9.9"));
    EXPECT_EQ(state_.OnlineWebsite, QStringLiteral("https://w"));
}

// --- download ---

TEST_F(UpdateCheck, YesDownloadsBesideTheExecutableAndOpensTheFile) {
    server_.SetJson(kIndexPath, Index("Vistrel 4.0.bin", "4.0.0.0"));
    // The space in the file name reaches the server as %20, and the request path must match
    // exactly for the canned body to be served.
    server_.Set("/NAS_file_Share/Vistrel/Vistrel%204.0.bin", {200, QByteArray(300'000, 'u')});
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    // The recorder answers confirmations from this queue in order. With nothing queued it answers
    // Cancel (see AfterAFailedCheckTheDownloadOffersTheExecutablesOwnName).
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    // The click runs the whole download before returning: confirmation, transfer, saving beside
    // the executable and opening the saved file.
    Download(*box)->click();

    ASSERT_EQ(dialogs_.confirmations.size(), 1);
    EXPECT_EQ(dialogs_.confirmations[0], QStringLiteral("File: Vistrel 4.0.bin\r\nVersion: 4.0.0.0\r\ndownload online?"));
    const QString saved = folder_.filePath(QStringLiteral("Vistrel 4.0.bin"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(300'000, 'u'));
    EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // Only the executable and the new file remain in the folder, so no temporary file is left
    // behind.
    EXPECT_EQ(FolderEntries(), (QStringList{QStringLiteral("Vistrel"), QStringLiteral("Vistrel 4.0.bin")}));
}

TEST_F(UpdateCheck, NameIsOneFileOfTheServerFolder) {
    server_.SetJson(kIndexPath, Index("v#1?.bin", "4.0.0.0"));
    // '#' and '?' are sent as %23 and %3F, so they stay part of the file's path on the server.
    // Locally the file keeps its raw name.
    server_.Set("/NAS_file_Share/Vistrel/v%231%3F.bin", {200, "data"});
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    box->Action_check_for_updateExecute();
    EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("v#1?.bin"))));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// The failures are a 404, a body shorter than its Content-Length and a stall that ends after
// kTestTimeout. Each must give one error message, open nothing and leave the earlier file with its
// contents.
TEST_F(UpdateCheck, FailedDownloadLeavesNothingBehind) {
    const struct {
        const char* what;
        CannedResponse response;
    } cases[] = {
        {"not found", {404, "missing"}},
        {"cut short", {200, QByteArray(100'000, 'c'), CannedResponse::Mode::CutShort}},
        {"stalled", {200, "x", CannedResponse::Mode::Stall}},
    };
    for (const auto& c : cases) {
        server_.SetJson(kIndexPath, Index("update.bin", "4.0.0.0"));
        server_.Set("/NAS_file_Share/Vistrel/update.bin", c.response);
        // A file of that name from earlier stays as it was.
        QFile earlier(folder_.filePath(QStringLiteral("update.bin")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        auto box = NewBox();
        ASSERT_TRUE(box->get_onlin_info2());
        // Messages are cleared per case, because a failed case would otherwise carry its message
        // into the next comparison.
        dialogs_.messages.clear();
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        box->Action_check_for_updateExecute();
        EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Error while downloading update.bin")}) << c.what;
        EXPECT_TRUE(desktop_.opened.isEmpty()) << c.what;
        // The earlier update.bin still being the only other entry also shows that no numbered copy
        // was created for a download that failed.
        EXPECT_EQ(FolderEntries(), (QStringList{QStringLiteral("Vistrel"), QStringLiteral("update.bin")})) << c.what;
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier")) << c.what;
        earlier.close();
    }
}

TEST_F(UpdateCheck, NamesOutsideTheFolderAreRefusedWithoutWriting) {
    // Every name that would leave the folder, contains separators or control characters, is the
    // executable's own name, or is not valid Unicode text must be refused before any request is
    // sent or any file is written.
    const QString names[] = {
        QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("/etc/x"), QStringLiteral(".."),
        QStringLiteral("."), QStringLiteral("a\\b"), QStringLiteral("x\ny"), QStringLiteral("new\x01line"),
        QStringLiteral("tab\tname"), QStringLiteral("Vistrel"),  // the running program itself
        QStringLiteral("lone") + QChar(0xD800) + QStringLiteral(".bin"),           // not Unicode text
        QStringLiteral("non") + QChar(0xFFFE) + QStringLiteral("character.bin"),
    };
    for (const QString& fileName : names) {
        const std::string name = fileName.toStdString();
        // QJsonDocument escapes control characters and quotes, which Index would paste in raw and
        // so make invalid JSON.
        const QByteArray json = QJsonDocument(QJsonObject{{"file_name", fileName}, {"version", "4"}, {"website", "w"}})
                                    .toJson();
        server_.SetJson(kIndexPath, json);
        auto box = NewBox();
        ASSERT_TRUE(box->get_onlin_info2()) << name;
        // Requests from the index check are cleared, so the empty check below only sees what the
        // download tried to fetch.
        server_.requests.clear();
        dialogs_.messages.clear();
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        box->Action_check_for_updateExecute();
        EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Error while downloading ") + fileName}) << name;
        EXPECT_TRUE(server_.requests.isEmpty()) << name;
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("Vistrel")}) << name;
        EXPECT_TRUE(desktop_.opened.isEmpty()) << name;
    }
}

TEST_F(UpdateCheck, NoCancelAndBlankNamesDoNothing) {
    server_.SetJson(kIndexPath, Index("update.bin", "4.0.0.0"));
    server_.Set("/NAS_file_Share/Vistrel/update.bin", {200, "data"});
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    // Declining with No or Cancel must send no request.
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        server_.requests.clear();
        dialogs_.confirmAnswers.push_back(answer);
        box->Action_check_for_updateExecute();
        EXPECT_TRUE(server_.requests.isEmpty());
    }
    // Names made only of whitespace still bring up a confirmation, but no request follows even
    // after Yes.
    for (const char* blank : {"", "   ", "\t \r\n"}) {
        const QByteArray json =
            QJsonDocument(QJsonObject{{"file_name", QString::fromUtf8(blank)}, {"version", "4"}, {"website", "w"}}).toJson();
        server_.SetJson(kIndexPath, json);
        box = NewBox();
        ASSERT_TRUE(box->get_onlin_info2());
        server_.requests.clear();
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        box->Action_check_for_updateExecute();
        EXPECT_TRUE(server_.requests.isEmpty()) << '"' << blank << '"';
    }
    // Two declines plus three blank names make five confirmations, with no error, nothing opened
    // and nothing written.
    EXPECT_EQ(dialogs_.confirmations.size(), 5);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_TRUE(desktop_.opened.isEmpty());
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("Vistrel")});
}

TEST_F(UpdateCheck, AfterAFailedCheckTheDownloadOffersTheExecutablesOwnName) {
    auto box = NewBox(testing::UnreachableBaseUrl());
    // After a failed check UpdateFileName is the executable's name and OnlineVersion is empty,
    // since state_ is fresh in each test. The confirmation shows exactly that.
    ASSERT_FALSE(box->get_onlin_info2());
    box->Action_check_for_updateExecute();  // the recorder answers Cancel
    EXPECT_EQ(dialogs_.confirmations, QStringList{QStringLiteral("File: Vistrel\r\nVersion: \r\ndownload online?")});
}

// --- download: what may be kept, where, and how it can be stopped ---

// Offers update.bin from the index (with `extra` members) and answers Yes to the
// confirmation.
class UpdateDownload : public UpdateCheck {
protected:
    // A download that stops only when the test stops it, however slowly the test runs.
    static constexpr std::chrono::milliseconds kNeverIdle{60'000};

    // The extra member goes just before the closing brace, so `"sha256": "…"` becomes a fourth
    // index member. A Yes is queued, so the next Action_check_for_updateExecute goes on to
    // download update.bin.
    std::unique_ptr<TAboutBox> OfferAndConfirm(const QByteArray& extra = {},
                                               std::chrono::milliseconds idleTimeout = kTestTimeout) {
        QByteArray index = Index("update.bin", "4.0.0.0");
        // index.size() - 1 is the position of the final '}' that Index writes.
        if (!extra.isEmpty()) index.insert(index.size() - 1, ", " + extra);
        server_.SetJson(kIndexPath, index);
        AboutBoxOptions options = Options(server_.BaseUrl());
        options.downloadIdleTimeout = idleTimeout;
        auto box = std::make_unique<TAboutBox>(state_, nullptr, options);
        EXPECT_TRUE(box->get_onlin_info2());
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        return box;
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        // The marker keeps a missing file from comparing equal to an empty expected body, as in
        // the empty-file case.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QStringList EntriesOf(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static void PressCancel(QProgressDialog& dialog) {
        // findChild returns the first QPushButton under the dialog, which is expected to be its
        // Cancel button, and clicks it like a user would.
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
    }
    // Runs `during` once the progress window of the running download is shown.
    void WhenProgressShows(std::function<void(QProgressDialog&)> during) {
        // Handlers from an earlier call are disconnected, so an old `during` whose captured
        // references no longer exist cannot run again.
        progressPoll_.disconnect();
        // The progress window appears while Action_check_for_updateExecute is still running. This
        // timer fires inside the loop that keeps the program running during the download, so it
        // can find the window there.
        QObject::connect(&progressPoll_, &QTimer::timeout, [this, during] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                    dialog && dialog->objectName() == QLatin1String("DownloadProgress") && dialog->isVisible()) {
                    // The poll is stopped before `during` runs, so waits inside `during` cannot
                    // trigger it a second time.
                    progressPoll_.stop();
                    during(*dialog);
                    return;
                }
        });
        progressPoll_.start(10);
    }

    QTimer progressPoll_;
};

TEST_F(UpdateDownload, AnExistingFileIsNeverReplaced) {
    // A taken name gets " (n)" before its extension, with n one past the highest copy that exists.
    // ".tar.gz" counts as one extension, so update.tar.gz with "(1)" present becomes "update
    // (2).tar.gz". Names without an extension, or starting with a dot, get the suffix at the end.
    const QByteArray body(1000, 'n');
    // The program's own files, a file from an earlier download and its first copy.
    const struct {
        const char* fileName;
        QStringList existing;
        const char* savedAs;
    } cases[] = {
        {"Vistrel.ini", {"Vistrel.ini"}, "Vistrel (1).ini"},
        {"Help.chm", {"Help.chm"}, "Help (1).chm"},
        {"update.tar.gz", {"update.tar.gz", "update (1).tar.gz"}, "update (2).tar.gz"},
        {"README", {"README"}, "README (1)"},
        {".hidden", {".hidden"}, ".hidden (1)"},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        for (const QString& name : c.existing) {
            QFile file(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        server_.SetJson(kIndexPath, Index(c.fileName, "4.0.0.0"));
        server_.Set("/NAS_file_Share/Vistrel/" + QUrl::toPercentEncoding(QString::fromUtf8(c.fileName)), {200, body});
        AboutBoxOptions options = Options(server_.BaseUrl());
        // executableFolder replaces the folder taken from executablePath as the place to save the
        // download.
        options.executableFolder = folder.path();
        TAboutBox box(state_, nullptr, options);
        ASSERT_TRUE(box.get_onlin_info2());
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        desktop_.opened.clear();
        box.Action_check_for_updateExecute();

        const QString saved = QDir(folder.path()).filePath(QString::fromUtf8(c.savedAs));
        EXPECT_EQ(ReadAll(saved), body) << c.fileName;
        for (const QString& name : c.existing)
            EXPECT_EQ(ReadAll(QDir(folder.path()).filePath(name)), QByteArray("mine")) << c.fileName;
        // Exactly one new entry means the copy was saved and nothing temporary stayed behind.
        EXPECT_EQ(EntriesOf(folder.path()).size(), c.existing.size() + 1) << c.fileName;  // no temporary file left
        EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl::fromLocalFile(saved)}) << c.fileName;
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(UpdateDownload, AFolderThatTakesNoFileGivesWayToTheDownloadFolder) {
    server_.Set(kFilePath, {200, "payload"});
    AboutBoxOptions options = Options(server_.BaseUrl());
    // The folder does not exist, so the file cannot be saved beside the program and goes to
    // downloads_ instead, again without any message.
    options.executableFolder = folder_.filePath(QStringLiteral("installed/bin"));  // no such folder
    server_.SetJson(kIndexPath, Index("update.bin", "4.0.0.0"));
    TAboutBox box(state_, nullptr, options);
    ASSERT_TRUE(box.get_onlin_info2());
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    box.Action_check_for_updateExecute();
    const QString saved = QDir(downloads_.path()).filePath(QStringLiteral("update.bin"));
    EXPECT_EQ(ReadAll(saved), QByteArray("payload"));
    EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// The limit is inclusive: kMaxBytes bytes are kept, one more is refused whether announced or
// arriving in chunks. A body is kept only when its end can be proven by a reached length or a
// final chunk, so a body that merely ends with the connection fails too.
TEST_F(UpdateDownload, OnlyACompleteBodyWithinTheLimitIsKept) {
    using Mode = CannedResponse::Mode;
    const QByteArray atLimit(kMaxBytes, 'a');
    const QByteArray overLimit(kMaxBytes + 1, 'o');
    // 400,000 / 1024 = 390.625, shown as 390.63 KiB.
    const QString tooLarge = QStringLiteral("Error while downloading update.bin\r\nThe file is larger than the limit of 390.63 KiB.");
    const QString failed = QStringLiteral("Error while downloading update.bin");
    const struct {
        const char* what;
        CannedResponse response;
        QString message;  // empty: saved and opened
    } cases[] = {
        {"length given and reached", {200, atLimit}, {}},
        {"chunked and properly ended", {200, atLimit, Mode::Chunked}, {}},
        {"empty file", {200, ""}, {}},
        {"announced over the limit", {200, overLimit}, tooLarge},
        {"chunked over the limit", {200, overLimit, Mode::Chunked}, tooLarge},
        {"no length, cut or not", {200, QByteArray(100'000, 'c'), Mode::NoLength}, failed},
        {"chunked without its end", {200, QByteArray(100'000, 'c'), Mode::ChunkedCut}, failed},
        {"length not reached", {200, QByteArray(100'000, 'c'), Mode::CutShort}, failed},
        {"part, then silence", {200, QByteArray(100'000, 'c'), Mode::PartThenSilent}, failed},
        {"error status", {500, "oops"}, failed},
    };
    for (const auto& c : cases) {
        server_.Set(kFilePath, c.response);
        auto box = OfferAndConfirm();
        dialogs_.messages.clear();
        desktop_.opened.clear();
        box->Action_check_for_updateExecute();
        const QString saved = folder_.filePath(QStringLiteral("update.bin"));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty()) << c.what;
            EXPECT_EQ(ReadAll(saved), c.response.body) << c.what;
            EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl::fromLocalFile(saved)}) << c.what;
            // The saved file is removed, so the next case can save under update.bin again instead
            // of "update (1).bin".
            QFile::remove(saved);
        } else {
            EXPECT_EQ(dialogs_.messages, QStringList{c.message}) << c.what;
            EXPECT_TRUE(desktop_.opened.isEmpty()) << c.what;
        }
        // Every case, kept or refused, must leave the executable as the only entry.
        EXPECT_EQ(EntriesOf(folder_.path()), QStringList{QStringLiteral("Vistrel")}) << c.what;
    }
}

TEST_F(UpdateDownload, RedirectsAreFollowedOnlyWithinTheSameServer) {
    testing::LoopbackHttpServer otherPort;
    otherPort.Set(kFilePath, {200, "from elsewhere"});
    server_.Set("/moved/update.bin", {200, "moved here"});
    // The port is read from BaseUrl, so the absolute redirects point at the same server as the
    // index.
    const QByteArray port = QByteArray::number(QUrl(server_.BaseUrl()).port());
    const auto redirect = [](const QByteArray& location) {
        return CannedResponse{302, "", CannedResponse::Mode::Normal, {{"Location", location}}};
    };
    const struct {
        const char* what;
        CannedResponse response;
        bool saved;
    } cases[] = {
        {"same server, relative", redirect("/moved/update.bin"), true},
        {"same server, absolute", redirect("http://127.0.0.1:" + port + "/moved/update.bin"), true},
        {"other port", redirect(otherPort.BaseUrl().toUtf8() + kFilePath.mid(1)), false},
        {"other host name", redirect("http://localhost:" + port + "/moved/update.bin"), false},
        {"other scheme", redirect("https://127.0.0.1:" + port + "/moved/update.bin"), false},
        {"local file", redirect("file:///etc/hostname"), false},
        {"loop", redirect(kFilePath), false},
    };
    for (const auto& c : cases) {
        server_.Set(kFilePath, c.response);
        auto box = OfferAndConfirm();
        dialogs_.messages.clear();
        desktop_.opened.clear();
        box->Action_check_for_updateExecute();
        const QString saved = folder_.filePath(QStringLiteral("update.bin"));
        if (c.saved) {
            EXPECT_EQ(ReadAll(saved), QByteArray("moved here")) << c.what;
            EXPECT_TRUE(dialogs_.messages.isEmpty()) << c.what;
            QFile::remove(saved);
        } else {
            EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Error while downloading update.bin")}) << c.what;
            EXPECT_TRUE(desktop_.opened.isEmpty()) << c.what;
        }
        EXPECT_EQ(EntriesOf(folder_.path()), QStringList{QStringLiteral("Vistrel")}) << c.what;
    }
    EXPECT_TRUE(otherPort.requests.isEmpty());
}

// The sha256 member is optional, and without it nothing is compared. When present it must be the
// body's SHA-256 in hex, compared regardless of case. A short string or a non-string value counts
// as a mismatch.
TEST_F(UpdateDownload, TheIndexDigestMustMatchBeforeTheFileIsKept) {
    const QByteArray body = "the update";
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    const QString mismatch =
        QStringLiteral("Error while downloading update.bin\r\nThe file does not match the sha256 of the update index.");
    const struct {
        const char* what;
        QByteArray sha256Member;
        QString message;
    } cases[] = {
        {"matching", "\"sha256\": \"" + digest + "\"", {}},
        {"matching, upper case", "\"sha256\": \"" + digest.toUpper() + "\"", {}},
        {"no digest", {}, {}},
        {"other digest", "\"sha256\": \"" + QByteArray(64, '0') + "\"", mismatch},
        {"not a digest", "\"sha256\": \"abc\"", mismatch},
        {"not a string", "\"sha256\": 12", mismatch},
    };
    // One body serves every case; only the index's sha256 member changes.
    server_.Set(kFilePath, {200, body});
    for (const auto& c : cases) {
        auto box = OfferAndConfirm(c.sha256Member);
        dialogs_.messages.clear();
        desktop_.opened.clear();
        box->Action_check_for_updateExecute();
        const QString saved = folder_.filePath(QStringLiteral("update.bin"));
        if (c.message.isEmpty()) {
            EXPECT_EQ(ReadAll(saved), body) << c.what;
            EXPECT_EQ(desktop_.opened.size(), 1) << c.what;
            QFile::remove(saved);
        } else {
            EXPECT_EQ(dialogs_.messages, QStringList{c.message}) << c.what;
            EXPECT_TRUE(desktop_.opened.isEmpty()) << c.what;
        }
        EXPECT_EQ(EntriesOf(folder_.path()), QStringList{QStringLiteral("Vistrel")}) << c.what;
    }
}

TEST_F(UpdateDownload, ProgressWindowShowsTheAmountAndCancelStopsIt) {
    // Half of the 100,000 bytes (50,000) arrives and then nothing more, while kNeverIdle keeps the
    // idle timeout from ending the download first. 50,000/1024 = 48.83 KiB of 100,000/1024 = 97.66
    // KiB is what the label must show.
    server_.Set(kFilePath, {200, QByteArray(100'000, 'p'), CannedResponse::Mode::PartThenSilent});
    auto box = OfferAndConfirm({}, kNeverIdle);
    QString shown;
    WhenProgressShows([&](QProgressDialog& dialog) {
        // Wait for the first half to arrive, then press Cancel.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.labelText().contains(QLatin1String("48.83 KiB of 97.66 KiB")); }, 5000));
        shown = dialog.labelText();
        PressCancel(dialog);
    });
    int ticks = 0;
    // The rest of the program keeps running. Every millisecond: the half of the file and
    // the cancel can come within 10 ms, which left a 10 ms timer no time to fire.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    box->Action_check_for_updateExecute();
    // After the amounts the label shows a transfer rate ending in "/s", whose value depends on
    // timing and so is not checked.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Downloading update.bin\n48.83 KiB of 97.66 KiB, "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/s"))) << shown.toStdString();
    EXPECT_GT(ticks, 0);
    // Cancel removes the partial file as well: only the executable is left, and nothing is opened.
    EXPECT_EQ(dialogs_.messages, QStringList());  // the operator's own cancel is not reported
    EXPECT_TRUE(desktop_.opened.isEmpty());
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("Vistrel")});
}

TEST_F(UpdateDownload, ACloseRequestToAnyWindowCancelsIt) {
    // A close request to the main window, the About box or the progress window must each cancel
    // the download quietly. The windows it was sent to still close.
    for (const char* closing : {"main window", "About box", "progress window"}) {
        server_.Set(kFilePath, {200, QByteArray(100'000, 'p'), CannedResponse::Mode::PartThenSilent});
        auto box = OfferAndConfirm({}, kNeverIdle);
        // A plain shown top-level widget is enough to receive the close request as the main window
        // would.
        QWidget mainWindow;  // stands for the program's main window
        mainWindow.show();
        box->show();
        WhenProgressShows([&](QProgressDialog& dialog) {
            const std::string which = closing;
            if (which == "main window") mainWindow.close();
            if (which == "About box") box->close();
            if (which == "progress window") dialog.close();
        });
        dialogs_.messages.clear();
        box->Action_check_for_updateExecute();
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << closing;
        EXPECT_TRUE(desktop_.opened.isEmpty()) << closing;
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("Vistrel")}) << closing;
        if (std::string(closing) == "main window") {
            EXPECT_FALSE(mainWindow.isVisible());
        }
        if (std::string(closing) == "About box") {
            EXPECT_FALSE(box->isVisible());
        }
    }
}

TEST_F(UpdateDownload, AnActivationDuringTheDownloadChecksAfterIt) {
    // An activation while the download runs must not start an index request at once. The check is
    // deferred, and exactly one more index request follows once the cancelled download has ended.
    server_.Set(kFilePath, {200, QByteArray(100'000, 'p'), CannedResponse::Mode::PartThenSilent});
    auto box = OfferAndConfirm({}, kNeverIdle);
    QSignalSpy finished(box.get(), &TAboutBox::onlineCheckFinished);
    const int before = server_.CountOf(kIndexPath);
    int requestsDuring = -1;
    WhenProgressShows([&](QProgressDialog& dialog) {
        Activate(*box);
        requestsDuring = server_.CountOf(kIndexPath);
        PressCancel(dialog);
    });
    box->Action_check_for_updateExecute();
    EXPECT_EQ(requestsDuring, before);
    WaitForChecks(finished, 1);
    EXPECT_EQ(server_.CountOf(kIndexPath), before + 1);
}

TEST_F(UpdateDownload, LongNamesAreElidedInMessagesButKeptInTheFile) {
    // A name of 5004 characters: messages show it elided to 41 x, "...", then the last 16 x and
    // ".bin", which is 64 characters. The request and the file keep the whole name.
    const QString longName = QString(5000, u'x') + QStringLiteral(".bin");
    const QByteArray json =
        QJsonDocument(QJsonObject{{"file_name", longName}, {"version", "4"}, {"website", "w"}}).toJson();
    // The server has no response for that name and answers 404, so the download fails and its
    // error message shows the elided name.
    server_.SetJson(kIndexPath, json);  // nothing is served under that name: the download fails
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    EXPECT_EQ(state_.UpdateFileName, longName);
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    box->Action_check_for_updateExecute();
    ASSERT_EQ(dialogs_.confirmations.size(), 1);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    const QString elided = QString(41, u'x') + QStringLiteral("...") + QString(16, u'x') + QStringLiteral(".bin");
    EXPECT_EQ(dialogs_.confirmations[0], QStringLiteral("File: ") + elided + QStringLiteral("\r\nVersion: 4\r\ndownload online?"));
    EXPECT_EQ(dialogs_.messages[0], QStringLiteral("Error while downloading ") + elided);
    // The request asked for the whole name.
    ASSERT_FALSE(server_.requests.isEmpty());
    // Only 'x' and ".bin" occur, so the percent-encoded request path ends with the name unchanged.
    EXPECT_TRUE(server_.requests.last().endsWith(longName.toUtf8()));
}

TEST_F(UpdateDownload, TheProgramsOwnFileNamesAreNeverTakenAlsoWhenNoSuchFileExistsYet) {
    // A download named Vistrel.ini became the settings file that the next start read.
    const QByteArray body(1000, 'p');
    const struct {
        const char* fileName;
        const char* savedAs;
    } cases[] = {
        {"Vistrel.ini", "Vistrel (1).ini"},                    // the settings file beside the program
        {"Help.chm", "Help (1).chm"},                          // the help
        {"TVistrel_Form.lock", "TVistrel_Form (1).lock"},      // named by the window: its lock
        {"station.ini", "station (1).ini"},                    // named by the window: its settings file
        {"vistrel.ini", "vistrel.ini"},                        // another name: taken as it is
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        server_.SetJson(kIndexPath, Index(c.fileName, "4.0.0.0"));
        server_.Set("/NAS_file_Share/Vistrel/" + QByteArray(c.fileName), {200, body});
        AboutBoxOptions options = Options(server_.BaseUrl());
        options.executableFolder = folder.path();
        options.programFileNames = {QStringLiteral("TVistrel_Form.lock"), QStringLiteral("station.ini")};
        TAboutBox box(state_, nullptr, options);
        ASSERT_TRUE(box.get_onlin_info2());
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        box.Action_check_for_updateExecute();
        // A fresh folder per case, so the single entry shows the name the download was saved
        // under.
        EXPECT_EQ(EntriesOf(folder.path()), QStringList{QString::fromUtf8(c.savedAs)}) << c.fileName;
        EXPECT_EQ(ReadAll(QDir(folder.path()).filePath(QString::fromUtf8(c.savedAs))), body) << c.fileName;
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// FileDownload is driven directly. The progress handler plays a slow file: it blocks one second on
// the first data, then sleeps (received - written) / 50 microseconds per piece, which is 50 bytes
// per µs or 50 MB/s. A 64 KiB piece, for example, costs 65,536 / 50 ≈ 1,311 µs.
TEST(FileDownloadBuffer, DataArrivingFasterThanTheFileTakesItWaitsInABoundedBuffer) {
    // A server sending as fast as the loopback goes, and a file that first stalls for a
    // second, then takes 50 MB/s: a fast server's gigabyte once piled up in memory. What
    // the server has sent and the file has not yet taken lies in the two sockets' buffers
    // (the kernel's, a few MB on a loopback) and in the download's own, bounded one.
    constexpr qint64 kBody = qint64(96) << 20;
    // Half of the 96 MiB body: more than this sent but not yet written would mean the download
    // buffered without bound.
    constexpr qint64 kMostInFlight = qint64(48) << 20;
    testing::StreamingHttpServer server(kBody);
    QTemporaryDir folder;
    FileDownload::Request request;
    request.url = QUrl(server.BaseUrl() + QStringLiteral("big.bin"));
    request.folder = folder.path();
    request.fileName = QStringLiteral("big.bin");
    request.idleTimeout = std::chrono::seconds(60);
    FileDownload download(request);
    qint64 mostInFlight = 0;
    qint64 written = 0;  // before the piece just read, which was all in memory at once
    QObject::connect(&download, &FileDownload::progress, [&](qint64 received, qint64) {
        // What the server has sent minus what the file has taken is everything in flight. It is
        // sampled before and after each sleep, since the server keeps sending during it.
        mostInFlight = std::max(mostInFlight, server.Sent() - written);
        const auto delay = written == 0 && received > 0 ? std::chrono::microseconds(1'000'000)
                                                        : std::chrono::microseconds((received - written) / 50);
        std::this_thread::sleep_for(delay);
        mostInFlight = std::max(mostInFlight, server.Sent() - written);
        written = received;
    });
    QEventLoop loop;
    QObject::connect(&download, &FileDownload::finished, &loop, &QEventLoop::quit);
    download.Start();
    // Start may end the download before returning; the loop only runs while the state is still
    // Running, since otherwise no finished signal would come to quit it.
    if (download.CurrentState() == FileDownload::State::Running) loop.exec();
    ASSERT_EQ(download.CurrentState(), FileDownload::State::Saved);
    EXPECT_EQ(QFileInfo(download.SavedPath()).size(), kBody);
    EXPECT_LT(mostInFlight, kMostInFlight);
}

// --- web page ---

TEST_F(UpdateCheck, WebButtonOpensTheIndexPageOrTheDefault) {
    // With no index read, the web button opens defaultWebPage. An index website is used only when
    // it is an http or https address; anything else falls back to the default page.
    auto box = NewBox(testing::UnreachableBaseUrl());
    Web(*box)->click();
    EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl(QStringLiteral("https://wiki.example.org/Vistrel"))});

    const struct {
        const char* website;
        const char* opened;
    } cases[] = {
        {"https://example.org/vistrel", "https://example.org/vistrel"},
        {"http://example.org/p?q=1", "http://example.org/p?q=1"},
        {"file:///etc/passwd", "https://wiki.example.org/Vistrel"},  // not a web page
        {"/usr/bin/xterm", "https://wiki.example.org/Vistrel"},
        {"javascript:alert(1)", "https://wiki.example.org/Vistrel"},
    };
    for (const auto& c : cases) {
        server_.SetJson(kIndexPath, Index("f", "1", c.website));
        box = NewBox();
        ASSERT_TRUE(box->get_onlin_info2());
        // Entries from the earlier click are cleared, so each case expects exactly one opened
        // page.
        desktop_.opened.clear();
        Web(*box)->click();
        EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl(QString::fromUtf8(c.opened))}) << c.website;
    }
}

}  // namespace
}  // namespace vistrel
