#pragma once
// A small HTTP/1.1 server on the loopback address for download tests. Tests that use it link
// Qt6::Network themselves; the fixtures library does not.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvane::testing {

// Each path (percent-decoded) has a handler that writes the answer, or nothing, to the
// connection; paths starting with "/hop" redirect on without end. The server keeps the request
// heads it received.
class LoopbackServer : public QObject {
public:
    using Handler = std::function<void(QTcpSocket*)>;

    LoopbackServer() {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n"))
                        return;
                    heads << *head;
                    const QByteArray path =
                        QUrl::fromPercentEncoding(head->split(' ').value(1)).toUtf8();
                    head->clear();
                    const auto route = routes.find(path);
                    if (path.startsWith("/hop")) // a chain of redirects that never ends
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + path +
                                      "p\r\nContent-Length: 0\r\n\r\n");
                    else if (route == routes.end())
                        answer(socket, "404 Not Found", "text/plain", "no such file");
                    else
                        route->second(socket);
                });
            }
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    static void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                       const QByteArray& body, std::optional<qint64> statedLength = qint64(-1),
                       bool close = true) {
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n";
        if (statedLength)
            head += "Content-Length: " +
                    QByteArray::number(*statedLength < 0 ? body.size() : *statedLength) + "\r\n";
        head += close ? "Connection: close\r\n\r\n" : "\r\n";
        socket->write(head);
        // In pieces, so the client sees the body arrive bit by bit.
        for (qsizetype at = 0; at < body.size(); at += 16384) {
            socket->write(body.mid(at, 16384));
            socket->flush();
        }
        if (close)
            socket->disconnectFromHost();
    }

    std::map<QByteArray, Handler> routes;
    QList<QByteArray> heads;

private:
    QTcpServer m_server;
};

} // namespace orvane::testing
