#pragma once
// Test stand-in for the desktop's handler: remembers what would have been opened.

#include <QList>
#include <QUrl>
#include <functional>

#include "Desktop.h"

namespace vistrel::testing {

class RecordingDesktop final : public Desktop {
public:
    RecordingDesktop() { SetAppDesktop(this); }
    ~RecordingDesktop() override { SetAppDesktop(nullptr); }

    QList<QUrl> opened;
    bool handlerStarts = true;            // what OpenUrl reports
    std::function<void()> whenOpening;    // runs inside OpenUrl, before it records

    bool OpenUrl(const QUrl& url) override {
        if (whenOpening) whenOpening();
        opened << url;
        return handlerStarts;
    }
};

}  // namespace vistrel::testing
