#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vistrel {

// On the X display `display` ("" for $DISPLAY): finds the topmost top-level window
// whose title is exactly `title`, whichever program it belongs to, and asks it to close
// the way a window manager does (WM_DELETE_WINDOW, or _NET_CLOSE_WINDOW through the
// window manager for a window that does not take that request). Only the first window
// found is asked. Returns true when a window was asked to close; false when there is
// none or the display cannot be opened.
bool CloseTopLevelWindowTitled(const QString& title, const QByteArray& display = {});

// As CloseTopLevelWindowTitled for `title`, and besides asks every shown top-level window
// of a process of this machine (by the window's _NET_WM_PID and WM_CLIENT_MACHINE) that
// `ofProcess` accepts. Each window is asked once. Returns the number of windows asked.
int CloseTopLevelWindows(const QString& title, const std::function<bool(qint64 pid)>& ofProcess,
                         const QByteArray& display = {});

}  // namespace vistrel
