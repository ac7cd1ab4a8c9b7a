#include "credentialstore.h"

#include <QCoroSignal>
#include <QEventLoop>
#include <QTimer>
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
        co_return ReadResult{Status::Unavailable, {}};
    }
    const Status status = statusOf(job->error());
    co_return ReadResult{status, status == Status::Ok ? job->textData() : QString()};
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

CredentialStore::ReadResult CredentialStore::readBlocking(const QString &key, int timeoutMs) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!done) {
        loop.exec();
    }
    ReadResult result;
    if (done) {
        result.status = statusOf(job->error());
        if (result.status == Status::Ok) {
            result.value = job->textData();
        }
        delete job;
    } else {
        // The job may still finish later; let it clean itself up then.
        job->setAutoDelete(true);
    }
    return result;
}
