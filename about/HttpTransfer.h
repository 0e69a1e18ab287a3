#pragma once
// The update check's two transfers: the index fetch and the file download. Both follow
// a redirect only to the same scheme, host and port, and take a body only when it is
// complete: its announced length reached, or its chunked encoding properly ended.

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace vistrel {

// The most a download holds in memory between the network and its file.
inline constexpr qint64 kDownloadReadBuffer = qint64(1) << 20;

// True when a redirect from `from` to `to` may be followed: same scheme, host and port.
bool IsSameOrigin(const QUrl& from, const QUrl& to);

struct FetchLimits {
    std::chrono::milliseconds timeout{10'000};  // for the whole request
    qint64 maxBytes = 1 << 20;                  // larger bodies are refused
};

// One GET whose body is collected in memory. It starts at construction and emits
// finished() once, when it has ended.
class Fetch : public QObject {
    Q_OBJECT
public:
    Fetch(const QUrl& url, const FetchLimits& limits, QObject* parent = nullptr);
    ~Fetch() override;

    bool IsFinished() const { return finished_; }
    // The body of a successful (2xx) and complete response; nothing on any failure: no
    // connection, an error status, the time-out, a body over the limit or cut short.
    const std::optional<QByteArray>& Body() const { return body_; }

signals:
    void finished();

private:
    void Finish();

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* reply_ = nullptr;
    FetchLimits limits_;
    QByteArray received_;
    bool tooLarge_ = false;
    bool finished_ = false;
    QTimer deadline_;
    std::optional<QByteArray> body_;
};

// One update download into a folder. The body is streamed into a hidden temporary file
// there; only a complete body of at most `maxBytes` (and, when a SHA-256 is given, with
// that digest) is kept, under the wanted name or, when a file of that name exists or the
// name is one of `reservedNames`, the first free "name (1).ext". Nothing is ever written
// over an existing file. A failed or cancelled download removes its temporary file.
// What arrives waits in a buffer of kDownloadReadBuffer bytes at most: while the file
// takes it more slowly than the server sends, the server is held back.
class FileDownload : public QObject {
    Q_OBJECT
public:
    struct Request {
        QUrl url;
        QString folder;
        QString fileName;
        qint64 maxBytes = qint64(1) << 30;
        std::chrono::milliseconds idleTimeout{30'000};  // no data for this long: failure
        QByteArray sha256;  // expected digest as hexadecimal text; empty: not checked
        QStringList reservedNames;  // names the file never takes: the program's own files
    };
    enum class State { Running, Saved, Cancelled, Failed };
    enum class Failure {
        None,
        Folder,    // no temporary file could be created in the folder
        Transfer,  // no connection, an error status, a refused redirect, no data for too
                   // long, or a body cut short or without a length
        TooLarge,  // over maxBytes, announced or received
        Checksum,  // the digest differs, or the expected one is not a SHA-256
        Write,     // the file could not be written or given its name
    };

    explicit FileDownload(Request request, QObject* parent = nullptr);
    ~FileDownload() override;

    // Starts the transfer; finished() follows, at once when the temporary file cannot
    // be created in the folder.
    void Start();
    // Stops a running download and removes its temporary file.
    void Cancel();

    State CurrentState() const { return state_; }
    Failure FailureKind() const { return failure_; }
    QString SavedPath() const { return savedPath_; }
    qint64 Received() const { return received_; }
    qint64 Total() const { return total_; }  // -1 when the server sent no length
    // Average rate since the start, in bytes per second.
    double BytesPerSecond() const;

signals:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void Fail(Failure failure);
    void End(State state);
    bool Commit();

    Request request_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QTemporaryFile> file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QTimer idle_;
    QElapsedTimer clock_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    bool chunked_ = false;
    State state_ = State::Running;
    Failure failure_ = Failure::None;
    QString savedPath_;
};

// True for a SHA-256 digest written as 64 hexadecimal digits (either case).
bool IsSha256Text(const QByteArray& text);

}  // namespace vistrel
