#pragma once

#include "apiresponse.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// Whether a request carries "Authorization: Bearer <auth_token>".
enum class AuthMode {
    // Never.
    None,
    // When a token is stored; the request is sent either way.
    IfSignedIn,
    // Acts for the signed-in user. The caller checks that a token is stored before sending and
    // returns its own not-signed-in result otherwise; without a token nothing is added.
    Required,
};

// The one file part of a multipart upload.
struct MultipartFile
{
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

// The one place where requests to the web service are built and their answers read.
//
// - URL: AppSettings::apiBase() followed by the path ("/games", "/games/search?q=...").
// - Headers: "Content-Type: application/json" on every request except multipart uploads;
//   "Authorization: Bearer " + the stored "auth_token" as the AuthMode says, the stored text
//   unchanged (an empty token gives "Bearer "). No User-Agent of the program's own. A request
//   that may carry the token and is made before the credential store's first answer waits for
//   that answer; requests without a token never wait.
// - Bodies: a JSON object of texts, UTF-8; postEmpty() sends an empty body.
// - Answers: read as they arrive and refused beyond maxAnswerBytes() (default 16 MiB) without
//   holding more; decoded as JSON (Qt refuses documents nested deeper than 1024 levels).
// - Time-outs: a request with no total time-out still ends when the connection is not made
//   within connectTimeout() (15 s) or when nothing moves for idleTimeout() (30 s).
// - HTTPS: the system's CA list plus the optional extra CA certificate of
//   AppSettings::extraCaCertificate(); certificate checks are never switched off.
// - Redirects are followed only within the same origin, so the token never leaves it.
//
// Everything runs on the UI thread with one shared QNetworkAccessManager.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultConnectTimeout { 15000 };
    static constexpr std::chrono::milliseconds DefaultIdleTimeout { 30000 };
    static constexpr qint64 DefaultMaxAnswerBytes = 16 * 1024 * 1024;

    // The process-wide client, created on first use on the UI thread.
    static ApiClient *instance();

    // GET; totalTimeout > 0 ends the whole request after that long (the catalogue list: 10 s).
    QCoro::Task<ApiResponse> get(QString path, AuthMode auth = AuthMode::IfSignedIn, std::chrono::milliseconds totalTimeout = {});
    // POST with a JSON object of texts.
    QCoro::Task<ApiResponse> post(QString path, QJsonObject body, AuthMode auth = AuthMode::IfSignedIn);
    // PATCH with a JSON object (the account's own fields).
    QCoro::Task<ApiResponse> patch(QString path, QJsonObject body, AuthMode auth = AuthMode::Required);
    // POST with an empty body ("no body" endpoints).
    QCoro::Task<ApiResponse> postEmpty(QString path, AuthMode auth = AuthMode::Required);
    // POST with an empty body and a bearer token the caller holds instead of the stored one:
    // the short-lived recovery token of a refused sign-in, which is never stored.
    QCoro::Task<ApiResponse> postEmptyWithToken(QString path, QString bearerToken);
    // PUT of a multipart/form-data body holding one file part, no Content-Type of our own.
    QCoro::Task<ApiResponse> putMultipart(QString path, MultipartFile file, AuthMode auth = AuthMode::Required);

    // Text as one URI component (what JavaScript's encodeURIComponent gives): "/games/search?q="
    // + encodeComponent(query), "/games/category/" + encodeComponent(code).
    [[nodiscard]] static QString encodeComponent(const QString &text);
    // The API base followed by the path.
    [[nodiscard]] static QUrl url(const QString &path);
    // The sign-in token of the session store; none when signed out, and none while the
    // credential store has not answered its first read yet.
    [[nodiscard]] static std::optional<QString> storedToken();
    // The sign-in token once the session store knows it (at once when it does already): what a
    // request that acts for the user checks before it is sent.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> storedTokenOnceLoaded();

    // For other clients of the same service and its files (installer downloads, avatar pictures):
    // the shared manager and the TLS configuration with the extra CA certificate.
    [[nodiscard]] QNetworkAccessManager *network() const { return m_network; }
    [[nodiscard]] QSslConfiguration sslConfiguration();

    [[nodiscard]] std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    [[nodiscard]] std::chrono::milliseconds idleTimeout() const { return m_idleTimeout; }
    [[nodiscard]] qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }
    // Tests shorten these; resetLimits() restores the defaults.
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }
    void resetLimits();

private:
    struct Request
    {
        QByteArray method;
        QString path;
        AuthMode auth = AuthMode::IfSignedIn;
        QByteArray body;
        QByteArray contentType;
        std::chrono::milliseconds totalTimeout {};
        // Sent instead of the stored token when set.
        std::optional<QString> bearerToken;
    };

    explicit ApiClient(QObject *parent = nullptr);
    QCoro::Task<ApiResponse> send(Request request);

    QNetworkAccessManager *m_network = nullptr;
    std::chrono::milliseconds m_connectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds m_idleTimeout = DefaultIdleTimeout;
    qint64 m_maxAnswerBytes = DefaultMaxAnswerBytes;
    QString m_caSetting;
    std::optional<QSslConfiguration> m_sslConfiguration;
};
