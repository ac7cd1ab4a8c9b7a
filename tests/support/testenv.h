#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class LocalService;

// Every test runs from a temporary state folder and downloads folder, never the user's.
// Create one at the start of a test case; the process-wide store, theme manager, root and
// message queue start afresh for it.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();

    [[nodiscard]] QString stateDir() const;
    [[nodiscard]] QString downloadsDir() const;

    // Starts the local service in-process on a free port and points the program at it.
    QString startService();
    [[nodiscard]] LocalService *service() const { return m_service.get(); }
    // Signs phone in through the local service, as the sign-in page would, and stores the
    // token and the account as a signed-in program has them. Needs startService().
    bool signIn(const QString &phone);
    // One blocking JSON request to the local service (GET without a body, else POST).
    QJsonObject request(const QString &method, const QString &path, const QJsonObject &body = {}) const;

    // Drops the in-memory stores (preferences and session) so the next use reopens the files
    // and reads the credential store again (a restart).
    static void reopenStore();
    // The sign-in token once the session store's read of the credential store has answered.
    static std::optional<QString> loadedToken();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
};
