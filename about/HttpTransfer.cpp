#include "HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace vistrel {

namespace {

bool Succeeded(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Runs the local loop until `reply` finishes.
void WaitFor(QNetworkReply* reply) {
    if (reply->isFinished()) return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

std::optional<QByteArray> FetchUrl(const QUrl& url, const FetchLimits& limits) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QByteArray body;
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        body += reply->readAll();
        if (body.size() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(limits.timeout);

    WaitFor(reply.get());
    if (tooLarge || !Succeeded(reply.get())) return std::nullopt;
    body += reply->readAll();
    if (body.size() > limits.maxBytes) return std::nullopt;
    return body;
}

bool DownloadUrlToFile(const QUrl& url, const QString& path, std::chrono::milliseconds idleTimeout) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(idleTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    bool writeFailed = false;
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (!writeFailed && file.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);

    WaitFor(reply.get());
    drain();
    if (writeFailed || !Succeeded(reply.get())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace vistrel
