#include "credentialstore.h"

#include "pendingreply.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>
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

// Starts a job and awaits its end, at most timeout; false when it did not end in time. The
// wait is connected before the job starts (a job may end at once, with an error) and does
// not hang on the job's own lifetime: a job that ends after the time-out deletes itself.
QCoro::Task<bool> finishes(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    auto reply = std::make_shared<PendingReply<bool>>();
    QObject::connect(job, &QKeychain::Job::finished, job, [reply] {
        reply->answer(true);
    });
    QTimer::singleShot(timeout, QCoreApplication::instance(), [reply] {
        reply->cancel();
    });
    job->setAutoDelete(false);
    job->start();
    const bool finished = (co_await *reply).has_value();
    if (!finished) {
        job->setAutoDelete(true);
    }
    co_return finished;
}
}

CredentialStore::CredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<CredentialStore::ReadResult> CredentialStore::read(const QString &key, int timeoutMs) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    if (!co_await finishes(job, std::chrono::milliseconds(timeoutMs))) {
        co_return ReadResult { Status::Unavailable, {} };
    }
    const Status status = statusOf(job->error());
    const ReadResult result { status, status == Status::Ok ? job->textData() : QString() };
    job->deleteLater();
    co_return result;
}

QCoro::Task<CredentialStore::Status> CredentialStore::write(const QString &key, const QString &value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    if (!co_await finishes(job, 10s)) {
        co_return Status::Unavailable;
    }
    const Status status = statusOf(job->error());
    job->deleteLater();
    co_return status;
}

QCoro::Task<CredentialStore::Status> CredentialStore::remove(const QString &key) const
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    if (!co_await finishes(job, 10s)) {
        co_return Status::Unavailable;
    }
    const Status status = statusOf(job->error());
    job->deleteLater();
    co_return status == Status::NotFound ? Status::Ok : status;
}
