/*
 * Closes top-level windows on an X display through XCB. A Connection opens the display, finds its
 * screen's root window and reads atoms, properties and window trees. A TopLevelWindowCloser built
 * on it lists top-level windows topmost first and tests each one's title, local process and
 * visibility. CloseTopLevelWindows picks the topmost window with the title, then, given a
 * predicate, each other window it accepts, and only after both passes asks each picked window to
 * close.
 */
#include "X11Windows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace vistrel {

namespace {

// XCB replies are malloc'd memory the caller must free. This pointer frees them when it goes out
// of scope, and a null reply stays null.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Own(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

class Connection {
public:
    // A null name makes xcb_connect use $DISPLAY. It writes the screen number into screenNumber_,
    // which is declared before connection_ and so is already set to 0.
    explicit Connection(const QByteArray& display)
        : connection_(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber_)) {}
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // xcb_connect returns an object even when it fails, so failure shows as its error state, not
    // as null.
    bool Usable() const { return connection_ && !xcb_connection_has_error(connection_); }
    xcb_connection_t* get() const { return connection_; }

    // A screen number beyond the list gives XCB_WINDOW_NONE.
    xcb_window_t Root() const {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_ && it.rem; ++i) xcb_screen_next(&it);
        return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
    }

    // The 1 asks only for an existing atom: a name the server does not know gives XCB_ATOM_NONE,
    // which Property and Contains treat as absent.
    xcb_atom_t Atom(const char* name) const {
        auto reply = Own(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The value of a property, or nothing when the window does not carry it.
    std::optional<QByteArray> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        if (property == XCB_ATOM_NONE) return std::nullopt;
        // Reads up to 1 << 16 32-bit units from offset 0. A reply type of NONE means the window
        // lacks the property; a property of another type than `type` comes back with no bytes, so
        // the result is an empty array, not nothing.
        auto reply = Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    std::vector<xcb_atom_t> AtomList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        std::vector<xcb_atom_t> atoms;
        if (const auto bytes = Property(window, property, type)) {
            // Each whole 32-bit item becomes one atom; for example, 10 bytes give two atoms.
            atoms.resize(bytes->size() / sizeof(uint32_t));
            memcpy(atoms.data(), bytes->constData(), atoms.size() * sizeof(uint32_t));
        }
        return atoms;
    }

    std::vector<xcb_window_t> Children(xcb_window_t window) const {
        auto reply = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!reply) return {};
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        // The server lists children bottom of the stack first; a failed query gives an empty list.
        return {children, children + xcb_query_tree_children_length(reply.get())};
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

bool Contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Holds the Connection by reference, so it must not outlive it; the atoms are looked up once at
// construction.
class TopLevelWindowCloser {
public:
    TopLevelWindowCloser(Connection& x, const QByteArray& title)
        : x_(x), title_(title), root_(x.Root()), utf8String_(x.Atom("UTF8_STRING")),
          netWmName_(x.Atom("_NET_WM_NAME")), netWmPid_(x.Atom("_NET_WM_PID")), wmState_(x.Atom("WM_STATE")) {}

    // Top-level windows, topmost first: the window manager's stacking list, or its
    // client list, or (without a window manager) the children of the root window.
    std::vector<xcb_window_t> TopLevelWindows() const {
        for (const char* list : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            std::vector<xcb_window_t> clients = x_.AtomList(root_, x_.Atom(list), XCB_ATOM_WINDOW);
            // Both lists are reversed so their last entry comes first; an empty or absent list
            // falls through to the next.
            if (!clients.empty()) return {clients.rbegin(), clients.rend()};
        }
        std::vector<xcb_window_t> windows;
        const std::vector<xcb_window_t> children = x_.Children(root_);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            windows.push_back(*it);
            // Under a window manager that keeps no lists, clients sit inside its frames.
            for (xcb_window_t inner : x_.Children(*it))
                if (x_.Property(inner, wmState_, XCB_ATOM_ANY)) windows.push_back(inner);
        }
        return windows;
    }

    // The process that shows `window`, when it runs on this machine and says so.
    std::optional<qint64> LocalProcess(xcb_window_t window) const {
        const auto pid = x_.Property(window, netWmPid_, XCB_ATOM_CARDINAL);
        // The PID must be exactly one 32-bit number; a missing, mistyped or longer value gives
        // nothing.
        if (!pid || pid->size() != sizeof(uint32_t)) return std::nullopt;
        // Without WM_CLIENT_MACHINE the window counts as local. The zeroed buffer is one byte
        // longer than gethostname may fill, so it always ends in a NUL; the property compares only
        // up to its first NUL.
        if (const auto machine = x_.Property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_ANY)) {
            char host[HOST_NAME_MAX + 1] = {};
            gethostname(host, HOST_NAME_MAX);
            if (QByteArray(machine->constData()) != QByteArray(host)) return std::nullopt;
        }
        uint32_t value;
        memcpy(&value, pid->constData(), sizeof value);
        return qint64(value);
    }

    // A window that the user sees or could bring back (iconified under a window
    // manager); not a hidden helper window of a toolkit, nor a menu or tooltip.
    bool Shown(xcb_window_t window) const {
        auto attributes = Own(xcb_get_window_attributes_reply(
            x_.get(), xcb_get_window_attributes(x_.get(), window), nullptr));
        // Override-redirect windows bypass the window manager and never count; otherwise a
        // viewable window, or one carrying WM_STATE, counts.
        if (!attributes || attributes->override_redirect) return false;
        return attributes->map_state == XCB_MAP_STATE_VIEWABLE || x_.Property(window, wmState_, XCB_ATOM_ANY);
    }

    bool HasTitle(xcb_window_t window) const {
        // A _NET_WM_NAME of UTF8_STRING decides whenever present; WM_NAME is read only without it.
        if (const auto name = x_.Property(window, netWmName_, utf8String_)) return *name == title_;
        const auto name = x_.Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
        return name && *name == title_;
    }

    void AskToClose(xcb_window_t window) const {
        const xcb_atom_t protocols = x_.Atom("WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = x_.Atom("WM_DELETE_WINDOW");
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        // A window listing WM_DELETE_WINDOW in WM_PROTOCOLS takes the request itself, so the
        // message goes straight to it.
        if (Contains(x_.AtomList(window, protocols, XCB_ATOM_ATOM), deleteWindow)) {
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(x_.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        } else {
            // Leave it to the window manager, which knows how to end such a window.
            message.window = window;
            message.type = x_.Atom("_NET_CLOSE_WINDOW");
            message.data.data32[0] = XCB_CURRENT_TIME;
            message.data.data32[1] = 2;  // source: a pager or similar tool
            // The window manager listens on the root with substructure redirect, hence root_ as
            // destination and these masks.
            xcb_send_event(x_.get(), 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        }
        // Wait until the server has the request, so the window closes before what follows.
        free(xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
    }

private:
    Connection& x_;
    QByteArray title_;
    xcb_window_t root_;
    xcb_atom_t utf8String_, netWmName_, netWmPid_, wmState_;
};

}  // namespace

bool CloseTopLevelWindowTitled(const QString& title, const QByteArray& display) {
    return CloseTopLevelWindows(title, {}, display) > 0;
}

int CloseTopLevelWindows(const QString& title, const std::function<bool(qint64 pid)>& ofProcess,
                         const QByteArray& display) {
    Connection x(display);
    if (!x.Usable()) return 0;
    TopLevelWindowCloser closer(x, title.toUtf8());
    const std::vector<xcb_window_t> windows = closer.TopLevelWindows();
    std::vector<xcb_window_t> asked;
    // The list is topmost first, so the first match is the topmost titled window; the break keeps
    // it to one.
    for (xcb_window_t window : windows) {
        if (closer.HasTitle(window)) {
            asked.push_back(window);
            break;
        }
    }
    if (ofProcess) {
        for (xcb_window_t window : windows) {
            // A window picked by title is not asked twice; the predicate runs last, only for shown
            // local windows.
            if (std::find(asked.begin(), asked.end(), window) != asked.end()) continue;
            const std::optional<qint64> pid = closer.LocalProcess(window);
            if (pid && closer.Shown(window) && ofProcess(*pid)) asked.push_back(window);
        }
    }
    // Requests go out only after both passes, so every list is read before any window goes away.
    for (xcb_window_t window : asked) closer.AskToClose(window);
    return int(asked.size());
}

}  // namespace vistrel
