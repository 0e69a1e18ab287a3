#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update-check tests. Each path gets a
// canned response; the server can also stall, cut a body short, omit its length, send
// it in chunks (properly ended or not) or send part of it and then fall silent.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace vistrel::testing {

struct CannedResponse {
    int status = 200;
    QByteArray body;
    enum class Mode {
        Normal,         // Content-Length and the whole body
        NoLength,       // no Content-Length: the body ends when the connection closes
        CutShort,       // announces the whole body, sends half of it, then closes
        Stall,          // never answers
        Chunked,        // chunked encoding, ended by its zero-size chunk
        ChunkedCut,     // chunked encoding, half of the body, then closes without the end
        PartThenSilent, // announces the whole body, sends half of it, keeps the connection
    } mode = Mode::Normal;
    QList<QPair<QByteArray, QByteArray>> headers{};  // extra header lines ("Location", ...)
};

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            }
        });
    }

    // "http://127.0.0.1:<port>/"
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

    // Sets the response for the exact request path (as sent, percent-encoded).
    void Set(const QByteArray& path, CannedResponse response) { responses_[path] = std::move(response); }
    void SetJson(const QByteArray& path, const QByteArray& json) { Set(path, {200, json}); }

    QList<QByteArray> requests;  // request paths, in order

    int CountOf(const QByteArray& path) const { return static_cast<int>(requests.count(path)); }

private:
    void Serve(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QByteArray path = requestLine.value(1);
        requests << path;
        const auto found = responses_.constFind(path);
        const CannedResponse response = found != responses_.cend() ? *found : CannedResponse{404, "not found"};
        if (response.mode == CannedResponse::Mode::Stall) return;

        using Mode = CannedResponse::Mode;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
        QByteArray body = response.body;
        const bool chunked = response.mode == Mode::Chunked || response.mode == Mode::ChunkedCut;
        if (chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            const QByteArray whole = response.mode == Mode::ChunkedCut ? body.left(body.size() / 2) : body;
            body.clear();
            for (qsizetype at = 0; at < whole.size(); at += 4096) {
                const QByteArray piece = whole.mid(at, 4096);
                body += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            if (response.mode == Mode::Chunked) body += "0\r\n\r\n";
        } else if (response.mode != Mode::NoLength) {
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        }
        if (response.mode == Mode::CutShort || response.mode == Mode::PartThenSilent) body.truncate(body.size() / 2);
        socket->write(head + "\r\n" + body);
        if (response.mode != Mode::PartThenSilent) socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QByteArray, CannedResponse> responses_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

// An address on which nothing listens.
inline QString UnreachableBaseUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

}  // namespace vistrel::testing
