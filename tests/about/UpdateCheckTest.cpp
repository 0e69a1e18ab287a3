// The online update check against a loopback server: reading the index, the buttons'
// captions and hints, downloading and the web page.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <memory>

#include "AboutBox.h"
#include "AboutState.h"
#include "LoopbackHttpServer.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "UpdateIndex.h"

namespace vistrel {
namespace {

using testing::CannedResponse;

const QByteArray kIndexPath = "/NAS_file_Share/Vistrel/index.json";
const QString kNoUpdate = QStringLiteral("Web site upgrade not available.");

QByteArray Index(const char* fileName, const char* version, const char* website = "https://example.org/v") {
    return QStringLiteral(R"({"file_name": "%1", "version": "%2", "website": "%3"})")
        .arg(QString::fromUtf8(fileName), QString::fromUtf8(version), QString::fromUtf8(website))
        .toUtf8();
}

// An About box for a program "Vistrel" with version 3.0.65535.7, in a folder of its own,
// looking for updates on the loopback server.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        executable_ = folder_.filePath(QStringLiteral("Vistrel"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTREL_NOTE_FIXTURE), executable_));
        OnlineVersion.clear();
        OnlineWebsite.clear();
        UpdateMessage.clear();
    }

    AboutBoxOptions Options(const QString& base) const {
        AboutBoxOptions options;
        options.executablePath = executable_;
        options.updateServerBaseUrl = base + QStringLiteral("NAS_file_Share/");
        options.defaultWebPage = QStringLiteral("https://wiki.example.org/Vistrel");
        options.indexTimeout = std::chrono::milliseconds(400);
        options.downloadIdleTimeout = std::chrono::milliseconds(400);
        return options;
    }

    std::unique_ptr<TAboutBox> NewBox() { return NewBox(server_.BaseUrl()); }
    std::unique_ptr<TAboutBox> NewBox(const QString& base) { return std::make_unique<TAboutBox>(nullptr, Options(base)); }

    static QToolButton* Download(TAboutBox& box) {
        return box.findChild<QToolButton*>(QStringLiteral("SpeedButton_download"));
    }
    static QToolButton* Web(TAboutBox& box) { return box.findChild<QToolButton*>(QStringLiteral("SpeedButton_web")); }
    static void Activate(TAboutBox& box) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&box, &activate);
    }
    QStringList FolderEntries() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder_;
    QString executable_;
    testing::LoopbackHttpServer server_;
    testing::RecordingDialogs dialogs_;
    testing::RecordingDesktop desktop_;
};

TEST_F(UpdateCheck, SameVersionKeepsTheCaptionAndSetsTheHints) {
    server_.SetJson(kIndexPath, Index("Vistrel-3.0.tar.gz", "3.0.65535.7", "https://example.org/vistrel"));
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Check for Update"));
    EXPECT_EQ(Download(*box)->toolTip(),
              QStringLiteral("Version:  3.0.65535.7\r\navailable online\r\nClick to Download"));
    EXPECT_EQ(Web(*box)->toolTip(), QStringLiteral("https://example.org/vistrel"));
    EXPECT_EQ(UpdateFileName, QStringLiteral("Vistrel-3.0.tar.gz"));
    EXPECT_EQ(OnlineVersion, QStringLiteral("3.0.65535.7"));
    EXPECT_EQ(OnlineWebsite, QStringLiteral("https://example.org/vistrel"));
    EXPECT_EQ(UpdateMessage, QStringLiteral("Version:  3.0.65535.7\r\navailable online"));
}

TEST_F(UpdateCheck, AnyOtherVersionIsReportedAsDifferent) {
    for (const char* version : {"3.0.65535.8", "2.9.0.0", "3.0.65535.07", "3.0.65535.7 "}) {
        server_.SetJson(kIndexPath, Index("Vistrel.tar.gz", version));
        auto box = NewBox();
        EXPECT_TRUE(box->get_onlin_info2()) << version;
        EXPECT_EQ(Download(*box)->text(),
                  QStringLiteral("Different Version:  %1\r\navailable online").arg(QString::fromUtf8(version)));
    }
}

TEST_F(UpdateCheck, FailuresShowThatNoUpgradeIsAvailable) {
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
    for (const auto& c : cases) {
        server_.Set(kIndexPath, c.response);
        auto box = NewBox();
        EXPECT_FALSE(box->get_onlin_info2()) << c.what;
        EXPECT_EQ(Download(*box)->text(), kNoUpdate) << c.what;
        EXPECT_EQ(UpdateMessage, kNoUpdate) << c.what;
        EXPECT_EQ(UpdateFileName, QStringLiteral("Vistrel")) << c.what;
        EXPECT_TRUE(Download(*box)->toolTip().isEmpty()) << c.what;
    }
}

TEST_F(UpdateCheck, UnreachableServerShowsThatNoUpgradeIsAvailable) {
    auto box = NewBox(testing::UnreachableBaseUrl());
    EXPECT_FALSE(box->get_onlin_info2());
    EXPECT_EQ(Download(*box)->text(), kNoUpdate);
}

TEST_F(UpdateCheck, IndexUpToTheLimitIsAccepted) {
    QByteArray index = Index("x", "3.0.65535.7");
    index.chop(1);
    index += ",\"pad\":\"\"}";
    index.insert(index.size() - 2, QByteArray((1 << 20) - index.size(), 'p'));
    ASSERT_EQ(index.size(), 1 << 20);
    server_.SetJson(kIndexPath, index);
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
}

TEST_F(UpdateCheck, MembersReadBeforeAMissingOneAreKept) {
    // An earlier successful check of this run.
    server_.SetJson(kIndexPath, Index("old.tar.gz", "1.1.1.1", "https://old.example.org"));
    ASSERT_TRUE(NewBox()->get_onlin_info2());

    server_.SetJson(kIndexPath, R"({"file_name": "new.tar.gz", "Version": "2.2.2.2", "website": "https://new"})");
    auto box = NewBox();
    EXPECT_FALSE(box->get_onlin_info2());  // "Version" is not "version"
    EXPECT_EQ(UpdateFileName, QStringLiteral("new.tar.gz"));
    EXPECT_EQ(OnlineVersion, QStringLiteral("1.1.1.1"));
    EXPECT_EQ(OnlineWebsite, QStringLiteral("https://old.example.org"));

    server_.SetJson(kIndexPath, R"({"file_name": "newer.tar.gz", "version": "3.3.3.3"})");
    box = NewBox();
    EXPECT_FALSE(box->get_onlin_info2());
    EXPECT_EQ(UpdateFileName, QStringLiteral("newer.tar.gz"));
    EXPECT_EQ(OnlineVersion, QStringLiteral("3.3.3.3"));
    EXPECT_EQ(OnlineWebsite, QStringLiteral("https://old.example.org"));
    EXPECT_TRUE(Web(*box)->toolTip().isEmpty());  // hints only come from a successful check
}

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
    auto box = NewBox();
    EXPECT_TRUE(box->get_onlin_info2());
    EXPECT_EQ(UpdateFileName, QStringLiteral("first"));
    EXPECT_EQ(OnlineVersion, QStringLiteral("1.0.0.0"));
}

TEST_F(UpdateCheck, EveryActivationChecksAgain) {
    server_.SetJson(kIndexPath, Index("f", "9.9.9.9"));
    auto box = NewBox();
    Activate(*box);
    EXPECT_EQ(server_.CountOf(kIndexPath), 1);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));

    // A later check that finds the running version leaves the earlier caption.
    server_.SetJson(kIndexPath, Index("f", "3.0.65535.7"));
    Activate(*box);
    EXPECT_EQ(server_.CountOf(kIndexPath), 2);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));
    EXPECT_EQ(Download(*box)->toolTip(), QStringLiteral("Version:  3.0.65535.7\r\navailable online\r\nClick to Download"));
}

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

TEST_F(UpdateCheck, AnActivationDuringACheckRunsItsCheckAfterwards) {
    server_.Set(kIndexPath, {200, "", CannedResponse::Mode::Stall});
    auto box = NewBox();
    int requestsWhenActivated = -1;
    QTimer::singleShot(50, [&] {
        requestsWhenActivated = server_.CountOf(kIndexPath);
        server_.SetJson(kIndexPath, Index("f", "9.9.9.9"));
        Activate(*box);  // the index of this check is still awaited
    });
    Activate(*box);
    EXPECT_EQ(requestsWhenActivated, 1);  // no second request while the first ran
    EXPECT_EQ(server_.CountOf(kIndexPath), 2);
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Different Version:  9.9.9.9\r\navailable online"));
}

TEST_F(UpdateCheck, ANewBoxStartsFromTheLayoutButKeepsTheOnlineState) {
    server_.SetJson(kIndexPath, Index("f.tar.gz", "9.9.9.9", "https://w"));
    ASSERT_TRUE(NewBox()->get_onlin_info2());
    auto box = NewBox();
    EXPECT_EQ(Download(*box)->text(), QStringLiteral("Check for Update"));
    EXPECT_TRUE(Download(*box)->toolTip().isEmpty());
    EXPECT_EQ(UpdateFileName, QStringLiteral("Vistrel"));
    EXPECT_EQ(OnlineVersion, QStringLiteral("9.9.9.9"));
    EXPECT_EQ(OnlineWebsite, QStringLiteral("https://w"));
}

// --- download ---

TEST_F(UpdateCheck, YesDownloadsBesideTheExecutableAndOpensTheFile) {
    server_.SetJson(kIndexPath, Index("Vistrel 4.0.bin", "4.0.0.0"));
    server_.Set("/NAS_file_Share/Vistrel/Vistrel%204.0.bin", {200, QByteArray(300'000, 'u')});
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    Download(*box)->click();

    ASSERT_EQ(dialogs_.confirmations.size(), 1);
    EXPECT_EQ(dialogs_.confirmations[0], QStringLiteral("File: Vistrel 4.0.bin\r\nVersion: 4.0.0.0\r\ndownload online?"));
    const QString saved = folder_.filePath(QStringLiteral("Vistrel 4.0.bin"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(300'000, 'u'));
    EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_EQ(FolderEntries(), (QStringList{QStringLiteral("Vistrel"), QStringLiteral("Vistrel 4.0.bin")}));
}

TEST_F(UpdateCheck, NameIsOneFileOfTheServerFolder) {
    server_.SetJson(kIndexPath, Index("v#1?.bin", "4.0.0.0"));
    server_.Set("/NAS_file_Share/Vistrel/v%231%3F.bin", {200, "data"});
    auto box = NewBox();
    ASSERT_TRUE(box->get_onlin_info2());
    dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
    box->Action_check_for_updateExecute();
    EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("v#1?.bin"))));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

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
        dialogs_.messages.clear();
        dialogs_.confirmAnswers.push_back(QMessageBox::Yes);
        box->Action_check_for_updateExecute();
        EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Error while downloading update.bin")}) << c.what;
        EXPECT_TRUE(desktop_.opened.isEmpty()) << c.what;
        EXPECT_EQ(FolderEntries(), (QStringList{QStringLiteral("Vistrel"), QStringLiteral("update.bin")})) << c.what;
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier")) << c.what;
        earlier.close();
    }
}

TEST_F(UpdateCheck, NamesOutsideTheFolderAreRefusedWithoutWriting) {
    const QString names[] = {
        QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("/etc/x"), QStringLiteral(".."),
        QStringLiteral("."), QStringLiteral("a\\b"), QStringLiteral("x\ny"), QStringLiteral("new\x01line"),
        QStringLiteral("tab\tname"), QStringLiteral("Vistrel"),  // the running program itself
    };
    for (const QString& fileName : names) {
        const std::string name = fileName.toStdString();
        const QByteArray json = QJsonDocument(QJsonObject{{"file_name", fileName}, {"version", "4"}, {"website", "w"}})
                                    .toJson();
        server_.SetJson(kIndexPath, json);
        auto box = NewBox();
        ASSERT_TRUE(box->get_onlin_info2()) << name;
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
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        server_.requests.clear();
        dialogs_.confirmAnswers.push_back(answer);
        box->Action_check_for_updateExecute();
        EXPECT_TRUE(server_.requests.isEmpty());
    }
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
    EXPECT_EQ(dialogs_.confirmations.size(), 5);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_TRUE(desktop_.opened.isEmpty());
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("Vistrel")});
}

TEST_F(UpdateCheck, AfterAFailedCheckTheDownloadOffersTheExecutablesOwnName) {
    auto box = NewBox(testing::UnreachableBaseUrl());
    ASSERT_FALSE(box->get_onlin_info2());
    box->Action_check_for_updateExecute();  // the recorder answers Cancel
    EXPECT_EQ(dialogs_.confirmations, QStringList{QStringLiteral("File: Vistrel\r\nVersion: \r\ndownload online?")});
}

// --- web page ---

TEST_F(UpdateCheck, WebButtonOpensTheIndexPageOrTheDefault) {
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
        desktop_.opened.clear();
        Web(*box)->click();
        EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl(QString::fromUtf8(c.opened))}) << c.website;
    }
}

}  // namespace
}  // namespace vistrel
