#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The operating system's protected credential storage (Secret Service on Linux, Credential
// Manager on Windows) through QtKeychain. Only the sign-in token is kept here.
class CredentialStore
{
public:
    enum class Status {
        Ok,
        NotFound,
        Unavailable,
    };

    struct ReadResult
    {
        Status status = Status::Unavailable;
        QString value;
    };

    explicit CredentialStore(QString service);

    // Reads wait at most timeoutMs: a credential service that never answers counts as unavailable.
    [[nodiscard]] QCoro::Task<ReadResult> read(const QString &key, int timeoutMs = 5000) const;
    [[nodiscard]] QCoro::Task<Status> write(const QString &key, const QString &value) const;
    [[nodiscard]] QCoro::Task<Status> remove(const QString &key) const;

private:
    QString m_service;
};
