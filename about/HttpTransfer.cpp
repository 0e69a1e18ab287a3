/*
 * Implements the two transfers declared in the header: Fetch gathers one GET body in memory under
 * a deadline for the whole request and a byte limit, and FileDownload streams a body into a
 * temporary file while hashing it, then renames that file to a free name. Both watch their reply
 * through metaDataChanged, readyRead and finished handlers connected when the request is sent, and
 * refuse an oversized body, announced or received, by aborting the reply. In FileDownload, every
 * path into End first checks that state_ is still Running, so a download ends once; Start must run
 * before any data flows.
 */
#include "HttpTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cctype>

#include "DownloadName.h"

namespace vistrel {

namespace {

// An invalid attribute gives 0, as for a reply that never got a response.
int StatusOf(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Both conditions are needed: a 304 or a reply without a status (0) fails even with no network
// error.
bool Succeeded(QNetworkReply* reply) {
    const int status = StatusOf(reply);
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

int DefaultPort(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return url.port(443);
    if (url.scheme() == QLatin1String("http")) return url.port(80);
    return url.port();
}

}  // namespace

bool IsSameOrigin(const QUrl& from, const QUrl& to) {
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && DefaultPort(from) == DefaultPort(to) &&
           !to.host().isEmpty();
}

// The cast keeps bytes above 127 from reaching isxdigit as negative values; a 64-character text
// with one 'g' fails in the loop.
bool IsSha256Text(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// --- Fetch ---

Fetch::Fetch(const QUrl& url, const FetchLimits& limits, QObject* parent)
    : QObject(parent), manager_(std::make_unique<QNetworkAccessManager>()), limits_(limits) {
    reply_ = manager_->get(QNetworkRequest(url));
    // tooLarge_ is set before the abort, so Finish discards the body even though the aborted reply
    // still finishes.
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        received_ += reply_->readAll();
        if (received_.size() > limits_.maxBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    // A Content-Length over the limit stops the transfer before any body byte is read.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits_.maxBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &Fetch::Finish);
    deadline_.setSingleShot(true);
    // The time-out only aborts; the reply then finishes with an error and Finish leaves body_
    // empty.
    connect(&deadline_, &QTimer::timeout, reply_, &QNetworkReply::abort);
    deadline_.start(limits_.timeout);
}

// Disconnecting first keeps the abort's signals from reaching Finish while this object is being
// destroyed.
Fetch::~Fetch() {
    if (reply_ != nullptr) {
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
    }
}

// The last readAll takes bytes readyRead had not yet collected and may cross the limit: with
// maxBytes 1048576, 1048570 received and 20 more at the end, body_ stays empty.
void Fetch::Finish() {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    if (!tooLarge_ && Succeeded(reply_)) {
        received_ += reply_->readAll();
        if (received_.size() <= limits_.maxBytes) body_ = std::move(received_);
    }
    emit finished();
}

// --- FileDownload ---

FileDownload::FileDownload(Request request, QObject* parent) : QObject(parent), request_(std::move(request)) {
    // OnReadyRead restarts this timer for each chunk, so it measures silence, not total time.
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { Fail(Failure::Transfer); });
}

FileDownload::~FileDownload() { Cancel(); }

void FileDownload::Start() {
    // A malformed expected digest fails at once, before any file or connection exists; finished()
    // is then emitted inside Start.
    if (!request_.sha256.isEmpty() && !IsSha256Text(request_.sha256)) return Fail(Failure::Checksum);
    // The temporary file lies in the target folder, so Commit only renames it there; the leading
    // dot hides it.
    file_ = std::make_unique<QTemporaryFile>(QDir(request_.folder).filePath(QStringLiteral(".vistrel-download-XXXXXX.part")));
    if (!file_->open()) return Fail(Failure::Folder);

    QNetworkRequest request(request_.url);
    // Redirects are checked one by one (OnRedirected); the body is taken as sent, so that
    // its length can be compared with the announced one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Each of these hops still passes the redirected handler below.
    request.setMaximumRedirectsAllowed(10);
    request.setRawHeader("Accept-Encoding", "identity");
    manager_ = std::make_unique<QNetworkAccessManager>();
    reply_ = manager_->get(request);
    // Without a limit, Qt's network thread reads the socket as fast as the server sends
    // and queues it all for this thread, which also writes the file: a fast server's
    // gigabyte was held in memory. With it, the network thread stops reading (and the
    // server's sending stalls) until this thread has taken what is waiting.
    reply_->setReadBufferSize(kDownloadReadBuffer);
    // Every hop is compared with the first URL, not the previous hop, and a relative target is
    // resolved against it.
    const QUrl origin = request_.url;
    connect(reply_, &QNetworkReply::redirected, this, [this, origin](const QUrl& target) {
        if (IsSameOrigin(origin, origin.resolved(target)))
            emit reply_->redirectAllowed();
        else
            Fail(Failure::Transfer);
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, &FileDownload::OnMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::OnFinished);
    clock_.start();
    idle_.start(request_.idleTimeout);
}

void FileDownload::Cancel() {
    if (state_ != State::Running) return;
    End(State::Cancelled);
}

double FileDownload::BytesPerSecond() const {
    const qint64 elapsed = clock_.isValid() ? clock_.elapsed() : 0;
    return elapsed > 0 ? double(received_) * 1000.0 / double(elapsed) : 0.0;
}

void FileDownload::OnMetaData() {
    const int status = StatusOf(reply_);
    // Skipping a redirect's head keeps its length out of total_.
    if (status >= 300 && status < 400) return;  // a redirect's own head
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    total_ = length.isValid() ? length.toLongLong() : -1;
    chunked_ = reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (total_ > request_.maxBytes) return Fail(Failure::TooLarge);
    // A body with neither a length nor chunks ends where the connection ends, so a cut
    // one could not be told from a whole one.
    if (status >= 200 && status < 300 && total_ < 0 && !chunked_) return Fail(Failure::Transfer);
    emit progress(received_, total_);
}

// Bytes are counted before writing, so a chunk that crosses maxBytes is never written; the hash
// covers exactly the written bytes.
void FileDownload::OnReadyRead() {
    if (state_ != State::Running) return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty()) return;
    received_ += chunk.size();
    if (received_ > request_.maxBytes) return Fail(Failure::TooLarge);
    if (file_->write(chunk) != chunk.size()) return Fail(Failure::Write);
    hash_.addData(chunk);
    idle_.start(request_.idleTimeout);
    emit progress(received_, total_);
}

// Draining the last bytes through OnReadyRead may itself fail, hence the second state check. With
// a length, received must equal it (1000 announced, 990 received fails); without one, only a
// chunked body passes. toHex gives lowercase, so the expected digest is lowered too.
void FileDownload::OnFinished() {
    if (state_ != State::Running) return;
    OnReadyRead();
    if (state_ != State::Running) return;
    if (!Succeeded(reply_)) return Fail(Failure::Transfer);
    if (total_ >= 0 ? received_ != total_ : !chunked_) return Fail(Failure::Transfer);
    if (!request_.sha256.isEmpty() && hash_.result().toHex() != request_.sha256.toLower())
        return Fail(Failure::Checksum);
    if (!Commit()) return Fail(Failure::Write);
    End(State::Saved);
}

// A dangling symlink does not exist for QFileInfo, hence the separate isSymLink test.
bool FileDownload::Commit() {
    if (!file_->flush()) return false;
    const QDir folder(request_.folder);
    const auto taken = [&](const QString& name) {
        const QFileInfo info(folder.filePath(name));
        return info.exists() || info.isSymLink() || request_.reservedNames.contains(name);
    };
    // The rename never replaces a file; when one of the chosen name appeared meanwhile,
    // the next free name is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString name = FreeFileName(request_.fileName, taken);
        if (name.isEmpty()) return false;
        const QString path = folder.filePath(name);
        if (file_->rename(path)) {
            file_->setAutoRemove(false);
            // Owner read and write, everyone else read only.
            file_->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            savedPath_ = path;
            return true;
        }
        // A failed rename onto a name still free is not a race, so another attempt would not help.
        if (!taken(name)) return false;
    }
    return false;
}

void FileDownload::Fail(Failure failure) {
    if (state_ != State::Running) return;
    failure_ = failure;
    End(State::Failed);
}

// The reply is disconnected before its abort so the abort's finished does not reach OnFinished;
// deleteLater because End may run inside that reply's own signal. reply_ is null when the reply is
// already gone.
void FileDownload::End(State state) {
    state_ = state;
    idle_.stop();
    if (reply_ != nullptr) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    // After a save, autoRemove is off, so the reset keeps the file.
    if (state != State::Saved) file_.reset();  // removes the temporary file
    emit finished();
}

}  // namespace vistrel
