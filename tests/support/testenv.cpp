/*
 * Gives a test its own folders, fresh process-wide objects and, on request, a local service to
 * talk to. The constructor exports the folder paths and then drops the old instances; the
 * destructor drops them again while the folders still exist, clears the API address and stops the
 * service. startService() has to come before signIn() and request(), which reach the service over
 * HTTP through send().
 */
#include "testenv.h"

#include "appsettings.h"
#include "downloadservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "qmlwarnings.h"
#include "sessionstore.h"
#include "thememanager.h"
#include "velarinapp.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Blocks in a local event loop until the reply finishes. The HTTP status is not looked at: an
// error answer is parsed like any other, and a body that is not a JSON object gives an empty
// object.
QJsonObject send(const QString &method, const QString &url, const QJsonObject &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply *reply = method == u"GET"_s ? nam.get(request) : nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    // Deleted at once, while the manager that is its parent still lives.
    delete reply;
    return answer;
}
}

TestEnv::TestEnv()
{
    QmlWarnings::install();
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    QDir(m_dir.path()).mkpath(QStringLiteral("downloads"));
    // Set before the resets below, so that an instance created after them finds the new paths in
    // the environment.
    qputenv("LUMORA_STATE_DIR", stateDir().toUtf8());
    qputenv("LUMORA_DOWNLOADS_DIR", downloadsDir().toUtf8());
    VelarinApp::resetInstanceForTesting();
    ThemeManager::resetInstanceForTesting();
    SessionStore::resetInstanceForTesting();
    SessionStore::setReadDelayForTesting({});
    PreferenceStore::resetInstanceForTesting();
    MessageQueue::instance()->clear();
}

// The members go after this body in reverse order of declaration, so m_service is destroyed before
// m_dir removes the folder.
TestEnv::~TestEnv()
{
    // The download service holds a lock file in this state folder: it ends while the folder is
    // still there, or its lock is released into a folder already removed.
    DownloadService::resetInstanceForTesting();
    VelarinApp::resetInstanceForTesting();
    ThemeManager::resetInstanceForTesting();
    SessionStore::resetInstanceForTesting();
    SessionStore::setReadDelayForTesting({});
    PreferenceStore::resetInstanceForTesting();
    MessageQueue::instance()->clear();
    AppSettings::setApiBaseForTesting({});
    if (m_service) {
        m_service->stop();
    }
}

QString TestEnv::stateDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("state"));
}

QString TestEnv::downloadsDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("downloads"));
}

QString TestEnv::startService()
{
    m_service = std::make_unique<LocalService>(LocalService::Options {});
    m_service->start();
    const QString base = QString::fromStdString(m_service->apiBase());
    AppSettings::setApiBaseForTesting(base);
    return base;
}

// Takes the code straight from the service object instead of a text message. The answer to
// send-code is not checked; a failure there shows up as a login without a token, which returns
// false and stores nothing.
bool TestEnv::signIn(const QString &phone)
{
    if (!m_service) {
        return false;
    }
    request(u"POST"_s, u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } });
    const QString code = QString::fromStdString(m_service->lastSmsCode(phone.toStdString()));
    const QJsonObject login = request(u"POST"_s, u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } });
    const QString token = login.value(u"token"_s).toString();
    if (token.isEmpty()) {
        return false;
    }
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login.value(u"user"_s).toObject()).toJson(QJsonDocument::Compact)));
    return true;
}

// Without a started service this returns an empty object and sends nothing.
QJsonObject TestEnv::request(const QString &method, const QString &path, const QJsonObject &body) const
{
    return m_service ? send(method, QString::fromStdString(m_service->apiBase()) + path, body) : QJsonObject();
}

// Waits up to 15 seconds with events running. A store that never loads aborts the whole
// executable, so an unfinished read cannot pass for a missing token.
std::optional<QString> TestEnv::loadedToken()
{
    SessionStore *session = SessionStore::instance();
    if (!QTest::qWaitFor(
            [session] {
                return session->isLoaded();
            },
            15000)) {
        qFatal("the session store never finished its first read");
    }
    return session->token();
}

// Unlike the constructor, this leaves the root object, the theme manager, the message queue and
// the folders as they are.
void TestEnv::reopenStore()
{
    SessionStore::resetInstanceForTesting();
    PreferenceStore::resetInstanceForTesting();
}
