#pragma once

// Helpers shared by the account service tests: waiting for a coroutine, and a one-route
// stand-in for the service for answers the local service never gives.

#include "appsettings.h"

#include <QCoroTask>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <optional>

namespace AccountTest
{
using namespace Qt::StringLiterals;

// Runs a coroutine to its end on the test's event loop.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    task.then([&result](T value) {
        result = std::move(value);
    });
    if (!QTest::qWaitFor(
            [&result] {
                return result.has_value();
            },
            20000)) {
        qFatal("request did not finish");
    }
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    bool done = false;
    task.then([&done] {
        done = true;
    });
    if (!QTest::qWaitFor(
            [&done] {
                return done;
            },
            20000)) {
        qFatal("step did not finish");
    }
}

// A one-route stand-in for the service, for answers the local service never gives: every
// request gets the same status and body, and is recorded.
class FakeService : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
    };

    FakeService(int status, QByteArray body, QByteArray contentType = "application/json")
        : m_status(status)
        , m_body(std::move(body))
        , m_contentType(std::move(contentType))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    serve(socket);
                });
            }
        });
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:%1/api/v1"_s.arg(m_server.serverPort()));
    }

    QList<Request> requests;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        Request request;
        qsizetype contentLength = 0;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                contentLength = value.toLongLong();
            } else if (name == "authorization") {
                request.authorization = value;
            } else if (name == "content-type") {
                request.contentType = value;
            }
        }
        if (buffer.size() < headerEnd + 4 + contentLength) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, contentLength);
        requests.append(request);
        m_buffers.remove(socket);
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: " + m_contentType
            + "\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    QByteArray m_contentType;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// JSON with single quotes for double ones, so that fixtures read without escapes.
inline QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

}
