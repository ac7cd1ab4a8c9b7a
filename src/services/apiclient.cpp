#include "apiclient.h"

#include "appsettings.h"
#include "diagnostics.h"
#include "sessionstore.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTimer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcApi, "lumora.api", QtInfoMsg)

namespace
{
// Qt buffers at most this much of an answer that the client has not read yet, so a refused
// answer never occupies more than the limit plus this.
constexpr qint64 ReadChunkBytes = 1 << 20;

// Whether an error means that no complete answer arrived. Qt also reports an HTTP error status
// as an error (201-299 content, 401-499 server); such an answer did arrive whole, unless the
// error is one of the connection or protocol kind (a body cut short, a failed decompression).
bool lostAnswer(QNetworkReply::NetworkError error, int status)
{
    // Qt reports an HTTP 400 answer as ProtocolInvalidOperationError, which sits among the
    // transport errors; it is an answer like any other 4xx.
    if (error == QNetworkReply::ProtocolInvalidOperationError && status == 400) {
        return false;
    }
    const int code = static_cast<int>(error);
    if (error == QNetworkReply::NoError) {
        return status == 0;
    }
    return status < 400 || code < 200 || (code >= 300 && code < 400);
}

// Quotes, carriage returns and line feeds in a multipart header value are written the way HTML
// forms write them, so a file name cannot end the header early.
QByteArray escapeHeaderValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return bytes;
}
}

ApiClient *ApiClient::instance()
{
    static QPointer<ApiClient> s_instance;
    if (!s_instance) {
        s_instance = new ApiClient(QCoreApplication::instance());
    }
    return s_instance;
}

ApiClient::ApiClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void ApiClient::resetLimits()
{
    m_connectTimeout = DefaultConnectTimeout;
    m_idleTimeout = DefaultIdleTimeout;
    m_maxAnswerBytes = DefaultMaxAnswerBytes;
}

QString ApiClient::encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!'()*"));
}

QUrl ApiClient::url(const QString &path)
{
    return QUrl(AppSettings::apiBase() + path);
}

std::optional<QString> ApiClient::storedToken()
{
    return SessionStore::instance()->token();
}

QCoro::Task<std::optional<QString>> ApiClient::storedTokenOnceLoaded()
{
    SessionStore *session = SessionStore::instance();
    if (session->isLoaded()) {
        co_return session->token();
    }
    co_return co_await session->tokenOnceLoaded();
}

QSslConfiguration ApiClient::sslConfiguration()
{
    const QString setting = AppSettings::extraCaCertificate();
    if (m_sslConfiguration && setting == m_caSetting) {
        return *m_sslConfiguration;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!setting.isEmpty()) {
        // The setting holds a PEM file's path, or the PEM text itself.
        QByteArray pem;
        if (setting.startsWith(u"-----BEGIN"_s)) {
            pem = setting.toUtf8();
        } else {
            QFile file(setting);
            if (file.open(QIODevice::ReadOnly)) {
                pem = file.readAll();
            }
        }
        const QList<QSslCertificate> extra = QSslCertificate::fromData(pem, QSsl::Pem);
        if (extra.isEmpty()) {
            Diagnostics::line(u"DEBUG: 额外的CA证书无法读取: "_s + setting);
        } else {
            // Giving a configuration its own CA list stops Qt from loading the system's on
            // demand, so the system's list is added explicitly.
            configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        }
    }
    m_caSetting = setting;
    m_sslConfiguration = configuration;
    return configuration;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, AuthMode auth, std::chrono::milliseconds totalTimeout)
{
    return send(Request { "GET", std::move(path), auth, {}, "application/json", totalTimeout, {} });
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, QJsonObject body, AuthMode auth)
{
    return send(Request { "POST", std::move(path), auth, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", {}, {} });
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, QJsonObject body, AuthMode auth)
{
    return send(Request { "PATCH", std::move(path), auth, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", {}, {} });
}

QCoro::Task<ApiResponse> ApiClient::postEmpty(QString path, AuthMode auth)
{
    return send(Request { "POST", std::move(path), auth, {}, "application/json", {}, {} });
}

QCoro::Task<ApiResponse> ApiClient::postEmptyWithToken(QString path, QString bearerToken)
{
    return send(Request { "POST", std::move(path), AuthMode::Required, {}, "application/json", {}, std::move(bearerToken) });
}

QCoro::Task<ApiResponse> ApiClient::putMultipart(QString path, MultipartFile file, AuthMode auth)
{
    const QByteArray boundary
        = "lumora-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray body;
    body.reserve(file.content.size() + 512);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + escapeHeaderValue(file.fieldName) + "\"; filename=\"" + escapeHeaderValue(file.fileName) + "\"\r\n";
    body += "Content-Type: " + file.contentType + "\r\n\r\n";
    body += file.content;
    body += "\r\n--" + boundary + "--\r\n";
    return send(Request { "PUT", std::move(path), auth, std::move(body), "multipart/form-data; boundary=" + boundary, {}, {} });
}

QCoro::Task<ApiResponse> ApiClient::send(Request request)
{
    ApiResponse response;
    QNetworkRequest networkRequest(url(request.path));
    networkRequest.setRawHeader("Content-Type", request.contentType);
    if (request.auth != AuthMode::None) {
        // Awaited in a statement of its own: GCC mishandles a co_await of a non-trivial value
        // inside a conditional expression (the value is destroyed twice).
        std::optional<QString> token = request.bearerToken;
        if (!token) {
            token = co_await storedTokenOnceLoaded();
        }
        if (token) {
            // A line break in the token would start a header of its own.
            if (token->contains(u'\r') || token->contains(u'\n')) {
                response.networkError = true;
                response.errorText = u"the stored sign-in token cannot be sent"_s;
                co_return response;
            }
            networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const std::chrono::milliseconds idleTimeout = m_idleTimeout;
    networkRequest.setTransferTimeout(static_cast<int>(idleTimeout.count()));
    networkRequest.setSslConfiguration(sslConfiguration());

    QNetworkReply *reply = nullptr;
    if (request.method == "GET") {
        reply = m_network->get(networkRequest);
    } else if (request.method == "POST") {
        reply = m_network->post(networkRequest, request.body);
    } else if (request.method == "PUT") {
        reply = m_network->put(networkRequest, request.body);
    } else {
        reply = m_network->sendCustomRequest(networkRequest, request.method, request.body);
    }
    reply->setReadBufferSize(ReadChunkBytes);

    const qint64 limit = m_maxAnswerBytes;
    enum class Ended { Normally, TimedOut, NotConnected, TooLarge };
    Ended ended = Ended::Normally;
    QByteArray body;
    // Reads what has arrived straight onto the end of the body, at most one byte past the limit.
    const auto readAvailable = [reply, &body, limit] {
        const qint64 wanted = std::min(reply->bytesAvailable(), limit + 1 - body.size());
        if (wanted <= 0) {
            return;
        }
        const qsizetype start = body.size();
        body.resize(start + wanted);
        const qint64 got = reply->read(body.data() + start, wanted);
        body.resize(start + std::max<qint64>(got, 0));
    };
    // Every connection below dies with this object, before the locals it refers to.
    QObject guard;
    const auto endEarly = [reply, &ended](Ended why) {
        if (ended == Ended::Normally) {
            ended = why;
            // Queued: aborting finishes the reply, which resumes this coroutine; it must not do
            // so from inside the reply's own signal.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };

    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    if (request.totalTimeout.count() > 0) {
        connect(&totalTimer, &QTimer::timeout, &guard, [&endEarly] {
            endEarly(Ended::TimedOut);
        });
        totalTimer.start(request.totalTimeout);
    }
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, &guard, [&endEarly] {
        endEarly(Ended::NotConnected);
    });
    const std::chrono::milliseconds connectTimeout = m_connectTimeout;
    connectTimer.start(connectTimeout);
    connect(reply, &QNetworkReply::encrypted, &connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::uploadProgress, &guard, [&connectTimer](qint64 sent, qint64) {
        if (sent > 0) {
            connectTimer.stop();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, &guard, [&] {
        connectTimer.stop();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            endEarly(Ended::TooLarge);
        } else if (length.isValid()) {
            body.reserve(length.toLongLong());
        }
    });
    connect(reply, &QIODevice::readyRead, &guard, [&] {
        connectTimer.stop();
        if (ended != Ended::Normally) {
            return;
        }
        readAvailable();
        if (body.size() > limit) {
            body.clear();
            endEarly(Ended::TooLarge);
        }
    });

    co_await reply;

    if (ended == Ended::Normally && reply->isReadable()) {
        readAvailable();
        if (body.size() > limit) {
            ended = Ended::TooLarge;
        }
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorString = reply->errorString();
    QObject::disconnect(reply, nullptr, &guard, nullptr);
    reply->deleteLater();

    switch (ended) {
    case Ended::TimedOut:
        response.errorText = u"request timed out after %1 ms"_s.arg(request.totalTimeout.count());
        break;
    case Ended::NotConnected:
        response.errorText = u"no connection within %1 ms"_s.arg(connectTimeout.count());
        break;
    case Ended::TooLarge:
        response.errorText = u"answer larger than %1 bytes"_s.arg(limit);
        break;
    case Ended::Normally:
        if (error == QNetworkReply::OperationCanceledError) {
            // Only Qt's transfer timer cancels a reply that this client did not abort.
            response.errorText = u"request timed out: nothing received for %1 ms"_s.arg(idleTimeout.count());
        } else if (lostAnswer(error, status)) {
            response.errorText = errorString;
        }
        break;
    }
    if (!response.errorText.isEmpty()) {
        response.networkError = true;
        qCDebug(lcApi) << request.method << request.path << "failed:" << response.errorText;
        co_return response;
    }

    response = ApiResponse::fromAnswer(status, std::move(body));
    qCDebug(lcApi) << request.method << request.path << status << (response.jsonOk ? "json" : "not json");
    co_return response;
}
