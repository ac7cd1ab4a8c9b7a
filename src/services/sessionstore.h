#pragma once

#include "credentialstore.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

template<typename T>
class PendingReply;

// The sign-in token of this run, held in memory.
//
// It is read from the operating system's credential store once, in the background, as soon as
// the program starts (the splash screen gives that read seconds to answer), and written to or
// removed from there on every sign-in and sign-out. Nothing ever waits for the credential
// store inside the event loop: code that needs the token before the first read has answered
// awaits tokenOnceLoaded(), and everything else goes on meanwhile. The token is never written
// to the preference file.
//
// The account service is the only writer (sign-in and sign-out); every request reads the token
// through ApiClient.
class SessionStore : public QObject
{
    Q_OBJECT

public:
    // How long code that needs the token waits for a credential store that has not answered
    // yet. After that it goes on as signed out; an answer that still comes is taken, unless a
    // sign-in or sign-out has decided the token meanwhile.
    static constexpr std::chrono::milliseconds DefaultLoadWait { 5000 };

    // The process-wide store of the state folder, created (and its read started) on first use.
    static SessionStore *instance();
    // Drops the process-wide store so that a test can start it again (a restart).
    static void resetInstanceForTesting();
    // Holds back the first read of every store made from now on by this long, as a credential
    // store that answers late would (zero: no delay).
    static void setReadDelayForTesting(std::chrono::milliseconds delay);

    // credentialService names the entry in the credential store; empty keeps the token in
    // memory only. The read starts at once.
    //
    // legacyToken: a token an earlier version kept in the preference file, used when the
    // credential store holds none, and moved there.
    explicit SessionStore(QString credentialService, std::optional<QString> legacyToken = {}, QObject *parent = nullptr);
    ~SessionStore() override;

    // The token as far as it is known now: none before the first read has answered.
    [[nodiscard]] std::optional<QString> token() const { return m_token; }
    // Whether the token is known (read, or decided by a sign-in or sign-out).
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // The token once it is known; at once when it already is.
    QCoro::Task<std::optional<QString>> tokenOnceLoaded();

    // A sign-in: the token is this one from now on, and is handed to the credential store.
    void setToken(const QString &token);
    // A sign-out: no token from now on, and the stored one is removed.
    void clearToken();

    // Whether the last answer of the credential store was a usable one (false: the token is
    // kept in memory only for this run).
    [[nodiscard]] bool credentialStoreAvailable() const { return m_credentialsAvailable; }
    // For the end of the process, once the event loop has returned (and for tests): handles
    // events until the pending credential writes have been answered, or until limit; false
    // when some were still pending then.
    bool waitForCredentialWrites(std::chrono::milliseconds limit = std::chrono::seconds(5));

    static inline const QString TokenKey = QStringLiteral("auth_token");

Q_SIGNALS:
    // The token changed: the first read answered with one, a sign-in or a sign-out.
    void tokenChanged();
    // The first read answered with the sign-in of an earlier run (after tokenChanged).
    void restored();

private:
    QCoro::Task<> load(std::chrono::milliseconds delay);
    void applyRead(const CredentialStore::ReadResult &result);
    void finishLoading();
    void reportUnavailable();
    void store(const std::optional<QString> &token);
    QCoro::Task<> drainWrites();
    // Handles events until pending() is false or limit has passed; whether it became false.
    static bool handleEventsWhile(const std::function<bool()> &pending, std::chrono::milliseconds limit);

    QString m_credentialService;
    std::optional<QString> m_token;
    bool m_loaded = false;
    // The first read has not been answered yet (it may go on after the token was decided).
    bool m_reading = false;
    // A sign-in or sign-out has decided the token: a later answer of the first read is stale.
    bool m_decided = false;
    bool m_credentialsAvailable = true;
    bool m_reportedUnavailable = false;
    std::optional<QString> m_legacyToken;
    // The token the credential store should hold; a change while a write is under way is
    // written after it, so the last change is the one that stays.
    std::optional<QString> m_wanted;
    bool m_writeWanted = false;
    bool m_writing = false;
    std::vector<std::shared_ptr<PendingReply<bool>>> m_waiting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
