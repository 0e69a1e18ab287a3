// Closing an earlier help window titled "Help" on a real X server (Xvfb, started here).
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "Help.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "X11Windows.h"

namespace vistrel {
namespace {

// A client of the test's X server that owns windows and sees the close requests sent
// to them.
class TestClient {
public:
    // The constructor does not check the connection, so callers ask Usable before using the
    // client. The two atoms are interned once here so that CreateWindow and CloseRequests compare
    // against the same ids.
    explicit TestClient(const QByteArray& display) : connection_(xcb_connect(display.constData(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
    }
    ~TestClient() { xcb_disconnect(connection_); }

    // xcb_connection_has_error returns nonzero once the connection has failed, for example when no
    // server answers at `display`.
    bool Usable() const { return !xcb_connection_has_error(connection_); }

    // A mapped top-level window with the given titles that takes WM_DELETE_WINDOW.
    xcb_window_t CreateWindow(const QByteArray& wmName, std::optional<QByteArray> netWmName = std::nullopt,
                              std::optional<uint32_t> pid = std::nullopt) {
        // The window is a plain 200 x 100 child of the first screen's root at (10, 10), with no
        // attributes set.
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        // WM_NAME is written as 8-bit STRING data whose length is the byte count of `wmName`.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            wmName.size(), wmName.constData());
        // _NET_WM_NAME is set only when given, so a test can make the two titles disagree.
        if (netWmName)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"),
                                8, netWmName->size(), netWmName->constData());
        // WM_PROTOCOLS holds one 32-bit atom, WM_DELETE_WINDOW, which marks the window as one that
        // takes a close request as a client message.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, protocols_, XCB_ATOM_ATOM, 32, 1,
                            &deleteWindow_);
        // _NET_WM_PID is set only when given; it ties the window to a process such as a Viewer's.
        if (pid)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*pid);
        xcb_map_window(connection_, window);
        // Waiting for this reply makes the server handle every request above first, so the window
        // and its properties exist before the code under test looks for them; the reply itself is
        // not used and is freed.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return window;
    }

    // The windows that received WM_DELETE_WINDOW within `waitMs`.
    std::set<xcb_window_t> CloseRequests(int waitMs = 1000) {
        QElapsedTimer clock;
        clock.start();
        do {
            // Drains the queue without blocking, and frees every event whatever its kind.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The top bit of response_type marks an event sent by another client with
                // SendEvent, which is how close requests arrive; masking it off lets them match
                // XCB_CLIENT_MESSAGE.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    // Only a WM_PROTOCOLS message whose first data word is WM_DELETE_WINDOW is a
                    // close request.
                    if (message->type == protocols_ && message->data.data32[0] == deleteWindow_)
                        received_.insert(message->window);
                }
                free(event);
            }
            if (!received_.empty()) break;
            QThread::msleep(10);
        } while (clock.elapsed() < waitMs);
        // received_ is a member and is never cleared, so the set also holds windows seen by
        // earlier calls.
        return received_;
    }

private:
    // only_if_exists is 0, so the atom is created on the server if it is missing; a failed reply
    // yields XCB_ATOM_NONE.
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    xcb_atom_t protocols_, deleteWindow_;
    std::set<xcb_window_t> received_;
};

class X11HelpWindow : public ::testing::Test {
protected:
    // One Xvfb serves the whole suite. Without the executable, server_ stays null and display_
    // stays empty, so SetUp skips every test.
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        server_ = new QProcess;
        // -noreset: the server stays up when a test's last client leaves; a reset then
        // would refuse the next test's connection while it runs.
        server_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-noreset"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
        // With -displayfd 1, Xvfb writes its display number and a newline to stdout once it
        // accepts clients. The loop reads until that newline, 10 s, or the process exits; for
        // example "1\n" gives ":1".
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 10'000 && server_->state() != QProcess::NotRunning) {
            server_->waitForReadyRead(200);
            number += server_->readAllStandardOutput();
        }
        // If no newline arrived, display_ stays empty and every test is skipped rather than
        // failed.
        if (number.contains('\n')) display_ = ":" + number.trimmed();
    }
    static void TearDownTestSuite() {
        if (!server_) return;
        server_->terminate();
        server_->waitForFinished(5000);
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (display_.isEmpty()) GTEST_SKIP() << "Xvfb could not be started";
        // The client is built only after the skip check, and a fresh one is used for each test.
        client_.emplace(display_);
        ASSERT_TRUE(client_->Usable());
    }

    static inline QProcess* server_ = nullptr;
    static inline QByteArray display_;
    std::optional<TestClient> client_;
};

// Each decoy differs from the title by a suffix, by case or by a trailing space.
TEST_F(X11HelpWindow, AsksOnlyTheWindowTitledExactlyHelp) {
    client_->CreateWindow("Help viewer");
    client_->CreateWindow("help");
    const xcb_window_t help = client_->CreateWindow("Help");
    client_->CreateWindow("Help ");
    EXPECT_TRUE(CloseTopLevelWindowTitled(QStringLiteral("Help"), display_));
    EXPECT_EQ(client_->CloseRequests(), std::set<xcb_window_t>{help});
}

// Both windows are titled "Help"; the one created and mapped last lies above the other in stacking
// order.
TEST_F(X11HelpWindow, AsksOnlyTheTopmostOfTwo) {
    client_->CreateWindow("Help");
    const xcb_window_t top = client_->CreateWindow("Help");
    EXPECT_TRUE(CloseTopLevelWindowTitled(QStringLiteral("Help"), display_));
    EXPECT_EQ(client_->CloseRequests(), std::set<xcb_window_t>{top});
}

// The first window's WM_NAME is "Other" but its _NET_WM_NAME is "Help"; the second is the reverse.
// Only the first being asked shows that the UTF-8 title takes precedence over WM_NAME.
TEST_F(X11HelpWindow, ReadsTheUnicodeTitleFirst) {
    const xcb_window_t unicodeHelp = client_->CreateWindow("Other", QByteArray("Help"));
    client_->CreateWindow("Help", QByteArray("Help \xE2\x80\x94 viewer"));
    EXPECT_TRUE(CloseTopLevelWindowTitled(QStringLiteral("Help"), display_));
    EXPECT_EQ(client_->CloseRequests(), std::set<xcb_window_t>{unicodeHelp});
}

TEST_F(X11HelpWindow, NothingToCloseAndNoDisplay) {
    client_->CreateWindow("Helpful");
    EXPECT_FALSE(CloseTopLevelWindowTitled(QStringLiteral("Help"), display_));
    EXPECT_TRUE(client_->CloseRequests(200).empty());
    // A display where no server runs: the call reports false instead of failing the test.
    EXPECT_FALSE(CloseTopLevelWindowTitled(QStringLiteral("Help"), QByteArrayLiteral(":987")));
}

// A separate X program owns the window, so the close request has to cross clients and the program
// has to obey it.
TEST_F(X11HelpWindow, ClosesAnotherProgramsWindow) {
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()) GTEST_SKIP() << "no xmessage";
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    other.setProcessEnvironment(environment);
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("Help"), QStringLiteral("an old viewer")});
    ASSERT_TRUE(other.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    bool asked = false;
    // The window appears only some time after the process starts, so the search is retried every
    // 50 ms for up to 10 s.
    while (!asked && clock.elapsed() < 10'000) {  // until its window is up
        asked = CloseTopLevelWindowTitled(QStringLiteral("Help"), display_);
        if (!asked) QThread::msleep(50);
    }
    EXPECT_TRUE(asked);
    // The program exiting shows that it received and obeyed the close request.
    EXPECT_TRUE(other.waitForFinished(10'000));
    if (other.state() != QProcess::NotRunning) other.kill();
}

// An empty Help.chm is enough for OpenHelp to find a file to open.
TEST_F(X11HelpWindow, HelpClosesTheOldWindowBeforeOpeningTheFile) {
    QTemporaryDir folder;
    QFile help(folder.filePath(QStringLiteral("Help.chm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    const xcb_window_t old = client_->CreateWindow("Help");
    testing::RecordingDialogs dialogs;
    testing::RecordingDesktop desktop;
    std::set<xcb_window_t> closedBeforeOpening;
    // whenOpening runs when the desktop is asked to open the file, so the requests gathered here
    // were sent before opening.
    desktop.whenOpening = [&] { closedBeforeOpening = client_->CloseRequests(); };

    OpenHelp(HelpOptions{folder.path(), display_, {}});
    EXPECT_EQ(closedBeforeOpening, std::set<xcb_window_t>{old});
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("Help.chm")))});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A process with `argument` on its command line, as a viewer started to show it.
class Viewer {
public:
    // With sh -c, "viewer" becomes $0 and `argument` becomes $1; the script never reads it, but it
    // sits on the process's command line while `sleep 60` keeps the process alive.
    explicit Viewer(const QString& argument) {
        process_.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), QStringLiteral("viewer"), argument});
        process_.waitForStarted();
    }
    ~Viewer() {
        process_.kill();
        process_.waitForFinished();
    }
    // The pid is narrowed to the 32-bit CARDINAL that _NET_WM_PID holds.
    uint32_t Pid() const { return uint32_t(process_.processId()); }

private:
    QProcess process_;
};

// The viewer window is found through its pid, whose command line names this Help.chm, even though
// its title is not "Help". The viewer for Other.chm stays open, and the separate window titled
// exactly "Help" is closed as well.
TEST_F(X11HelpWindow, HelpAlsoClosesTheViewerStartedForThisHelpFileWhateverItsTitle) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Help.chm"));
    QFile help(path);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    const Viewer forThisHelp(path), forAnother(folder.filePath(QStringLiteral("Other.chm")));
    const xcb_window_t viewer = client_->CreateWindow("xCHM v. 1.33: Help", QByteArray("xCHM v. 1.33: Help"), forThisHelp.Pid());
    client_->CreateWindow("xCHM v. 1.33: Other", std::nullopt, forAnother.Pid());
    const xcb_window_t titled = client_->CreateWindow("Help");
    testing::RecordingDialogs dialogs;
    testing::RecordingDesktop desktop;

    OpenHelp(HelpOptions{folder.path(), display_, {}});
    EXPECT_EQ(client_->CloseRequests(), (std::set<xcb_window_t>{viewer, titled}));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

}  // namespace
}  // namespace vistrel
