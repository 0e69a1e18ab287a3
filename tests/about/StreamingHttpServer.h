#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers one request with a large chunked body,
// sent from a thread of its own as fast as the connection takes it. It counts what the
// connection has taken, so a test can see how far the sending runs ahead of the reader.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vistrel::testing {

class StreamingHttpServer {
public:
    explicit StreamingHttpServer(qint64 bodyBytes) : bodyBytes_(bodyBytes) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StreamingHttpServer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);  // ends a wait for the connection
        if (const int connection = connection_; connection >= 0) ::shutdown(connection, SHUT_RDWR);  // a blocked send
        if (thread_.joinable()) thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
    }

    // "http://127.0.0.1:<port>/"; 0 as the port when the server could not listen.
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    // Bytes of the body the connection has taken so far.
    qint64 Sent() const { return sent_; }

private:
    bool SendAll(const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(connection_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0 || stop_) return false;
            at += n;
        }
        return true;
    }

    void Serve() {
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection_ < 0) return;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(connection_, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, n);
        }
        if (!SendAll("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
                     "Connection: close\r\n\r\n"))
            return;
        constexpr qint64 kChunk = 64 * 1024;
        const QByteArray piece(kChunk, 's');
        const QByteArray chunk = QByteArray::number(kChunk, 16) + "\r\n" + piece + "\r\n";
        for (qint64 left = bodyBytes_; left > 0; left -= kChunk) {
            const QByteArray& next =
                left >= kChunk ? chunk : QByteArray::number(left, 16) + "\r\n" + piece.left(left) + "\r\n";
            if (!SendAll(next)) return;
            sent_ += std::min(left, kChunk);
        }
        SendAll("0\r\n\r\n");
    }

    qint64 bodyBytes_;
    int listener_ = -1;
    std::atomic<int> connection_{-1};
    quint16 port_ = 0;
    std::atomic<qint64> sent_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vistrel::testing
