#include "credentialstore.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

using namespace std::chrono_literals;

namespace
{
CredentialStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    default:
        // Every Secret Service failure (no bus, no service, locked collection) arrives as
        // OtherError or AccessDenied: all mean there is no store to use.
        return CredentialStore::Status::Unavailable;
    }
}
}

CredentialStore::CredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<CredentialStore::ReadResult> CredentialStore::read(const QString &key, int timeoutMs) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    if (!finished) {
        co_return ReadResult { Status::Unavailable, {} };
    }
    const Status status = statusOf(job->error());
    co_return ReadResult { status, status == Status::Ok ? job->textData() : QString() };
}

QCoro::Task<CredentialStore::Status> CredentialStore::write(const QString &key, const QString &value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, 10s);
    co_return finished ? statusOf(job->error()) : Status::Unavailable;
}

QCoro::Task<CredentialStore::Status> CredentialStore::remove(const QString &key) const
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, 10s);
    if (!finished) {
        co_return Status::Unavailable;
    }
    const Status status = statusOf(job->error());
    co_return status == Status::NotFound ? Status::Ok : status;
}
