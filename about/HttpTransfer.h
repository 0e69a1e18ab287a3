#pragma once
// The update check's two transfers. Each runs a local event loop until it ends: the
// program's windows keep painting and its timers keep running, but no mouse or key
// input is taken meanwhile.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace vistrel {

struct FetchLimits {
    std::chrono::milliseconds timeout{10'000};  // for the whole request
    qint64 maxBytes = 1 << 20;                  // larger bodies are refused
};

// GETs `url` and returns the body of a successful (2xx) response; nothing on any
// failure: no connection, an error status, the time-out or a body over the limit.
std::optional<QByteArray> FetchUrl(const QUrl& url, const FetchLimits& limits = {});

// Downloads `url` into the file `path`. The data goes to a temporary file beside it,
// which replaces `path` only when the whole body arrived, so a failed download leaves
// nothing behind. Fails when nothing arrives for `idleTimeout`. True on success.
bool DownloadUrlToFile(const QUrl& url, const QString& path,
                       std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));

}  // namespace vistrel
