#include "sessionstore.h"

#include "appsettings.h"
#include "diagnostics.h"
#include "pendingreply.h"
#include "preferencestore.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
SessionStore *s_instance = nullptr;
std::chrono::milliseconds s_readDelay { 0 };

// A credential store that has not answered by then is taken to have gone for good; until then
// a late answer still counts.
constexpr int ReadTimeoutMs = 60000;
}

SessionStore *SessionStore::instance()
{
    if (!s_instance) {
        const QString dir = AppSettings::stateDir();
        // The token belongs to the state folder it was saved with: a program started with
        // another folder (a second profile, or a test) must not sign in with this one's token.
        QString credentialService = u"Lumora游戏平台"_s;
        if (AppSettings::isStateDirOverridden()) {
            credentialService += u" ("_s + QDir(dir).absolutePath() + u")"_s;
        }
        // Early versions kept the token in the preference file. It is taken out of there once,
        // for good, and moved to the credential store.
        PreferenceStore *preferences = PreferenceStore::instance();
        std::optional<QString> legacy = preferences->getString(TokenKey).optional();
        if (preferences->contains(TokenKey)) {
            preferences->remove(TokenKey);
        }
        s_instance = new SessionStore(credentialService, std::move(legacy));
    }
    return s_instance;
}

void SessionStore::resetInstanceForTesting()
{
    if (s_instance) {
        // A read or write still waiting for the credential store when its store goes is left
        // suspended for good once the test (and the process) ends: let it be answered first.
        s_instance->handleEventsWhile(
            [] {
                return s_instance->m_reading || s_instance->m_writing || s_instance->m_writeWanted;
            },
            std::chrono::seconds(10));
    }
    delete s_instance;
    s_instance = nullptr;
}

void SessionStore::setReadDelayForTesting(std::chrono::milliseconds delay)
{
    s_readDelay = delay;
}

SessionStore::SessionStore(QString credentialService, std::optional<QString> legacyToken, QObject *parent)
    : QObject(parent)
    , m_credentialService(std::move(credentialService))
    , m_legacyToken(std::move(legacyToken))
{
    if (m_credentialService.isEmpty()) {
        m_token = std::exchange(m_legacyToken, std::nullopt);
        m_credentialsAvailable = false;
        m_loaded = true;
        return;
    }
    // Whoever needs the token waits this long at most; the read itself goes on.
    QTimer::singleShot(DefaultLoadWait, this, [this] {
        if (!m_loaded) {
            Diagnostics::line(u"DEBUG: 系统凭据存储尚未应答，暂按未登录处理"_s);
            finishLoading();
        }
    });
    load(s_readDelay);
}

SessionStore::~SessionStore()
{
    *m_alive = false;
    if (s_instance == this) {
        s_instance = nullptr;
    }
    for (const std::shared_ptr<PendingReply<bool>> &reply : m_waiting) {
        reply->cancel();
    }
}

QCoro::Task<> SessionStore::load(std::chrono::milliseconds delay)
{
    const std::shared_ptr<bool> alive = m_alive;
    const CredentialStore credentials(m_credentialService);
    m_reading = true;
    if (delay.count() > 0) {
        co_await QCoro::sleepFor(delay);
        if (!*alive) {
            co_return;
        }
    }
    const CredentialStore::ReadResult result = co_await credentials.read(TokenKey, ReadTimeoutMs);
    if (*alive) {
        m_reading = false;
        applyRead(result);
    }
}

void SessionStore::applyRead(const CredentialStore::ReadResult &result)
{
    const std::optional<QString> before = m_token;
    const bool decided = m_decided;
    switch (result.status) {
    case CredentialStore::Status::Ok:
        m_credentialsAvailable = true;
        if (!decided) {
            m_token = result.value;
        }
        break;
    case CredentialStore::Status::NotFound:
        m_credentialsAvailable = true;
        if (!decided && m_legacyToken) {
            m_token = m_legacyToken;
            store(m_token);
        }
        break;
    case CredentialStore::Status::Unavailable:
        reportUnavailable();
        if (!decided && m_legacyToken) {
            m_token = m_legacyToken;
        }
        break;
    }
    m_legacyToken.reset();
    finishLoading();
    if (m_token != before) {
        Q_EMIT tokenChanged();
        if (m_token) {
            Q_EMIT restored();
        }
    }
}

void SessionStore::reportUnavailable()
{
    m_credentialsAvailable = false;
    // Said once a run: every later write would say it again.
    if (!m_reportedUnavailable) {
        m_reportedUnavailable = true;
        Diagnostics::line(u"DEBUG: 系统凭据存储不可用，登录状态只保留到本次运行结束"_s);
    }
}

void SessionStore::finishLoading()
{
    m_loaded = true;
    for (const std::shared_ptr<PendingReply<bool>> &reply : std::exchange(m_waiting, {})) {
        reply->answer(true);
    }
}

QCoro::Task<std::optional<QString>> SessionStore::tokenOnceLoaded()
{
    if (m_loaded) {
        co_return m_token;
    }
    QPointer<SessionStore> self(this);
    auto reply = std::make_shared<PendingReply<bool>>();
    m_waiting.push_back(reply);
    co_await *reply;
    co_return self ? self->m_token : std::nullopt;
}

void SessionStore::setToken(const QString &token)
{
    m_decided = true;
    m_legacyToken.reset();
    m_token = token;
    store(token);
    finishLoading();
    Q_EMIT tokenChanged();
}

void SessionStore::clearToken()
{
    m_decided = true;
    m_legacyToken.reset();
    m_token.reset();
    store(std::nullopt);
    finishLoading();
    Q_EMIT tokenChanged();
}

void SessionStore::store(const std::optional<QString> &token)
{
    if (m_credentialService.isEmpty()) {
        return;
    }
    m_wanted = token;
    m_writeWanted = true;
    if (!m_writing) {
        drainWrites();
    }
}

QCoro::Task<> SessionStore::drainWrites()
{
    const std::shared_ptr<bool> alive = m_alive;
    const CredentialStore credentials(m_credentialService);
    m_writing = true;
    while (m_writeWanted) {
        m_writeWanted = false;
        const std::optional<QString> token = m_wanted;
        const CredentialStore::Status status = token ? co_await credentials.write(TokenKey, *token) : co_await credentials.remove(TokenKey);
        if (!*alive) {
            co_return;
        }
        if (status == CredentialStore::Status::Unavailable) {
            reportUnavailable();
        } else {
            m_credentialsAvailable = true;
        }
    }
    m_writing = false;
}

bool SessionStore::waitForCredentialWrites(std::chrono::milliseconds limit)
{
    // Only ever called once the program's event loop has returned (or from a test between its
    // steps), so no other code of the program runs inside this.
    return handleEventsWhile(
        [this] {
            return m_writing || m_writeWanted;
        },
        limit);
}

bool SessionStore::handleEventsWhile(const std::function<bool()> &pending, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(20);
    while (pending() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return !pending();
}
