#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update-check tests. Each path gets a
// canned response; the server can also stall, cut a body short or omit its length.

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
    } mode = Mode::Normal;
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

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        QByteArray body = response.body;
        if (response.mode != CannedResponse::Mode::NoLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (response.mode == CannedResponse::Mode::CutShort) body.truncate(body.size() / 2);
        socket->write(head + "\r\n" + body);
        socket->disconnectFromHost();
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
