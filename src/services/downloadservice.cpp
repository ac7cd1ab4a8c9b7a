#include "downloadservice.h"

#include "appsettings.h"
#include "diagnostics.h"
#include "downloadfilename.h"
#include "preferencestore.h"

#include <QCoroSignal>
#include <QCoroThread>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
DownloadService *s_instance = nullptr;

// A public request-testing service: its URLs answer with echo data, never an installer.
const QString TestServiceHost = u"httpbin.org"_s;

QString addressCheck(const QString &url)
{
    if (url.isEmpty()) {
        return u"下载链接为空"_s;
    }
    if (!url.startsWith(u"http://"_s) && !url.startsWith(u"https://"_s)) {
        return u"无效的下载链接格式"_s;
    }
    if (url.contains(u"dummy.pdf"_s) || url.contains(TestServiceHost)) {
        return u"不支持测试文件下载，请配置真实的游戏下载链接"_s;
    }
    return {};
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces `to` by `from` in one step (rename(2) / MoveFileEx with replace): a reader of the
// final name sees the old file or the complete new one, never a half-written one.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(nativePath(from), nativePath(to), ec);
    if (ec && error) {
        *error = QString::fromStdString(ec.message());
    }
    return !ec;
}

// The last bytes of a body can still sit in the file's write buffer: a full disk shows up
// only when they are written.
bool flushOut(QFile &file, QString *error)
{
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *error = errno != 0 ? qt_error_string(errno) : file.errorString();
        return false;
    }
    return true;
}

// Waits until the closed file's data is on the disk, so that a power loss cannot leave a
// finished entry pointing at a short or empty file under its final name. It runs on a worker
// thread: for a large installer this can take seconds, and the window must not freeze.
bool syncToDisk(const QString &path, QString *error)
{
#ifdef Q_OS_WIN
    const HANDLE handle = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
        return false;
    }
    const bool synced = ::FlushFileBuffers(handle);
    if (!synced) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
    }
    ::CloseHandle(handle);
    return synced;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) {
        *error = qt_error_string(errno);
    }
    ::close(fd);
    return synced;
#endif
}
}

void DownloadProgressStream::publish()
{
    if (!m_closed) {
        Q_EMIT progressed(DownloadProgress {});
    }
}

void DownloadProgressStream::close()
{
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
}

// One transfer's shared state: the cancel handle and the registrations point at it.
struct DownloadService::Transfer
{
    QString id;
    quint64 serial = 0;
    bool cancelled = false;
    QPointer<QNetworkReply> reply;
    QPointer<DownloadProgressStream> stream;
};

// Streams one response body into an open file and reports how it ended. The reply's read
// buffer is bounded, so a disk slower than the network makes the socket wait instead of the
// process's memory growing.
class DownloadTransferJob : public QObject
{
    Q_OBJECT

public:
    enum class End {
        Running,
        Success,
        Timeout,
        BadStatus,
        WriteFailed,
        Cancelled,
        ClientError,
        ConnectionError,
        Incomplete,
    };

    DownloadTransferJob(QNetworkReply *reply, QFile *file, std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout,
        std::chrono::microseconds writeDelayPerMiB)
        : m_reply(reply)
        , m_file(file)
        , m_receiveTimeout(receiveTimeout)
        , m_writeDelayPerMiB(writeDelayPerMiB)
    {
        m_buffer.resize(256 * 1024);
        m_silence.setSingleShot(true);
        m_silence.start(sendTimeout);
        connect(&m_silence, &QTimer::timeout, this, [this] {
            stop(End::Timeout);
        });
        connect(reply, &QNetworkReply::requestSent, this, &DownloadTransferJob::heardFromServer);
        connect(reply, &QNetworkReply::metaDataChanged, this, &DownloadTransferJob::heardFromServer);
        connect(reply, &QNetworkReply::redirected, this, &DownloadTransferJob::heardFromServer);
        connect(reply, &QNetworkReply::readyRead, this, &DownloadTransferJob::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &DownloadTransferJob::onFinished);
        m_ticker.setInterval(DownloadService::ProgressInterval);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            Q_EMIT progress(m_received, total(), rate());
        });
    }

    [[nodiscard]] End end() const { return m_end; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] qint64 received() const { return m_received; }

    // Ends the transfer for a reason of our own (cancel, time-out, bad status, disk error).
    void stop(End reason, const QString &detail = {})
    {
        if (m_end != End::Running) {
            return;
        }
        m_end = reason;
        m_detail = detail;
        m_silence.stop();
        m_ticker.stop();
        // A reply that already carries an error (an error status) finishes by itself.
        if (m_reply && !m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError) {
            m_reply->abort();
        } else {
            finish();
        }
    }

Q_SIGNALS:
    void progress(qint64 received, qint64 total, double bytesPerSecond);
    void done();

private:
    // The length of the final response's body, or -1. After redirects the reply joins the
    // headers of every response ("0, 5000"), so the last value is the one that counts.
    [[nodiscard]] qint64 total() const
    {
        if (!m_reply || !m_reply->hasRawHeader("Content-Length")) {
            return -1;
        }
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").split(',').last().trimmed().toLongLong(&ok);
        return ok && length >= 0 ? length : -1;
    }

    // Bytes per second over the last few seconds of samples taken at each report.
    double rate()
    {
        const qint64 now = m_clock.elapsed();
        m_samples.push_back({ now, m_received });
        while (m_samples.size() > 2 && now - m_samples.front().first > 3000) {
            m_samples.pop_front();
        }
        const auto &[then, bytes] = m_samples.front();
        const qint64 span = now - then;
        return span < 100 ? 0.0 : double(m_received - bytes) * 1000.0 / double(span);
    }

    void heardFromServer()
    {
        if (m_end == End::Running) {
            m_silence.start(m_receiveTimeout);
        }
    }

    void onReadyRead()
    {
        if (m_end != End::Running) {
            return;
        }
        if (m_status == 0) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status < 200 || status > 299) {
                // A redirect's or an error's body is never written. The reply finishes by
                // itself (following the redirect, or with its error): aborting a reply that is
                // reporting an error of its own confuses the client.
                heardFromServer();
                m_reply->skip(m_reply->bytesAvailable());
                return;
            }
            m_status = status;
            m_clock.start();
            m_samples.push_back({ 0, 0 });
            m_ticker.start();
        }
        heardFromServer();
        while (m_reply->bytesAvailable() > 0) {
            const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
            if (n <= 0) {
                break;
            }
            errno = 0;
            if (m_file->write(m_buffer.constData(), n) != n) {
                // The file's own text is often just "Unknown error"; the system's says why.
                stop(End::WriteFailed, errno != 0 ? qt_error_string(errno) : m_file->errorString());
                return;
            }
            m_received += n;
            if (m_writeDelayPerMiB.count() > 0) {
                QThread::usleep(static_cast<unsigned long>(m_writeDelayPerMiB.count() * n / (1024 * 1024)));
            }
        }
    }

    void onFinished()
    {
        if (m_end == End::Running && m_reply->bytesAvailable() > 0) {
            onReadyRead();
        }
        if (m_end == End::Running) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QNetworkReply::NetworkError error = m_reply->error();
            if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError) {
                m_detail = m_reply->errorString();
                m_end = End::ClientError;
            } else if (status != 0 && (status < 200 || status > 299)) {
                m_status = status;
                m_end = End::BadStatus;
            } else if (error == QNetworkReply::NoError) {
                const qint64 expected = total();
                m_end = expected >= 0 && expected != m_received ? End::Incomplete : End::Success;
            } else {
                m_detail = m_reply->errorString();
                switch (error) {
                case QNetworkReply::TimeoutError:
                    m_end = End::Timeout;
                    break;
                case QNetworkReply::ConnectionRefusedError:
                case QNetworkReply::HostNotFoundError:
                case QNetworkReply::NetworkSessionFailedError:
                case QNetworkReply::TemporaryNetworkFailureError:
                case QNetworkReply::ProxyConnectionRefusedError:
                case QNetworkReply::ProxyNotFoundError:
                    m_end = End::ConnectionError;
                    break;
                default:
                    m_end = End::ClientError;
                }
            }
        }
        if (m_end == End::BadStatus && m_status == 0) {
            m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
        finish();
    }

    // done() is delivered from the event loop, never from inside the reply's or this job's
    // own call stack: the awaiting transfer may close its file and drop the reply at once.
    void finish()
    {
        if (m_done) {
            return;
        }
        m_done = true;
        m_silence.stop();
        m_ticker.stop();
        QMetaObject::invokeMethod(this, &DownloadTransferJob::done, Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> m_reply;
    QFile *m_file;
    std::chrono::milliseconds m_receiveTimeout;
    std::chrono::microseconds m_writeDelayPerMiB;
    QByteArray m_buffer;
    QTimer m_silence;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;
    qint64 m_received = 0;
    int m_status = 0;
    QString m_detail;
    End m_end = End::Running;
    bool m_done = false;
};

// The user-facing text for how a transfer ended.
static QString failureMessage(DownloadTransferJob::End end, int status, const QString &detail)
{
    using End = DownloadTransferJob::End;
    switch (end) {
    case End::Cancelled:
        return u"下载已取消"_s;
    case End::Timeout:
        return u"下载超时，请检查网络连接"_s;
    case End::BadStatus:
        if (status == 400) {
            return u"下载链接无效或已过期"_s;
        }
        if (status == 404) {
            return u"下载文件不存在"_s;
        }
        if (status == 403) {
            return u"没有下载权限"_s;
        }
        return u"服务器错误 (%1)"_s.arg(status);
    case End::ConnectionError:
        return u"网络连接失败"_s;
    case End::WriteFailed:
        return u"下载失败: 写入文件失败 (%1)"_s.arg(detail);
    case End::Incomplete:
        return u"下载失败: 连接中断，文件不完整"_s;
    case End::ClientError:
    case End::Running:
    case End::Success:
        break;
    }
    return u"下载失败: "_s + detail;
}

DownloadService *DownloadService::instance()
{
    if (!s_instance) {
        s_instance = new DownloadService;
    }
    return s_instance;
}

void DownloadService::resetInstanceForTesting()
{
    if (s_instance) {
        s_instance->dispose();
        delete s_instance;
        s_instance = nullptr;
    }
}

DownloadService::DownloadService(QObject *parent)
    : QObject(parent)
    , m_client(new QNetworkAccessManager(this))
{
    m_client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    recoverInterruptedDownloads();
    updateDownloadingCount();
}

DownloadService::~DownloadService()
{
    dispose();
}

void DownloadService::recoverInterruptedDownloads()
{
    // Another running copy of the program owns its transfers; only the first one recovers.
    const QString stateDir = AppSettings::stateDir();
    QDir().mkpath(stateDir);
    m_lock = std::make_unique<QLockFile>(QDir(stateDir).filePath(u"downloads.lock"_s));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        Diagnostics::line(u"DEBUG: 下载记录由另一个正在运行的程序管理，跳过恢复"_s);
        return;
    }

    // Nothing runs yet in this process, so an entry still marked downloading was left by a
    // run that ended mid-transfer. It becomes paused, with its address and file name, so the
    // user can resume it instead of watching a transfer that will never move.
    if (const std::optional<QList<DownloadItem>> downloading = DownloadLists::read(DownloadLists::Downloading)) {
        QList<DownloadItem> remaining;
        QList<DownloadItem> interrupted;
        for (const DownloadItem &item : *downloading) {
            (item.status == DownloadStatus::Downloading ? interrupted : remaining).append(item);
        }
        if (!interrupted.isEmpty()) {
            QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
            for (DownloadItem item : interrupted) {
                item.status = DownloadStatus::Paused;
                // The last rate was measured by a run that has ended; shown on a card that is
                // not moving it would read as a live figure.
                item.speed = QString();
                paused.append(item);
            }
            DownloadLists::write(DownloadLists::Paused, paused);
            DownloadLists::write(DownloadLists::Downloading, remaining);
            Diagnostics::line(u"DEBUG: %1 个中断的下载已转为暂停"_s.arg(interrupted.size()));
        }
    }

    const QString downloads = AppSettings::downloadsDir();
    if (downloads.isEmpty()) {
        return;
    }
    const QDir dir(downloads);
    const QStringList leftovers = dir.entryList({ TempPrefix + u'*' + TempSuffix }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        QFile::remove(dir.filePath(name));
    }
}

QString DownloadService::resolveAddress(const QString &address)
{
    if (address.startsWith(u'/') && !address.startsWith(u"//"_s)) {
        return AppSettings::apiOrigin() + address;
    }
    return address;
}

QString DownloadService::getDownloadDirectory() const
{
    const QString dir = AppSettings::downloadsDir();
    if (dir.isEmpty()) {
        return {};
    }
    QDir().mkpath(dir);
    return QDir::fromNativeSeparators(dir);
}

int DownloadService::downloadingCount() const
{
    return static_cast<int>(DownloadLists::readOrEmpty(DownloadLists::Downloading).size());
}

QString DownloadService::calculateSpeed(double bytesPerSecond)
{
    return QString::number(std::max(0.0, bytesPerSecond) / 1024.0 / 1024.0, 'f', 1) + u" MB/s"_s;
}

void DownloadService::setTimeouts(std::chrono::milliseconds send, std::chrono::milliseconds receive)
{
    m_sendTimeout = send;
    m_receiveTimeout = receive;
}

DownloadProgressStream *DownloadService::getProgressStream(const QString &id) const
{
    return m_progressControllers.value(id);
}

bool DownloadService::isRunning(const QString &id) const
{
    return m_cancelTokens.contains(id);
}

void DownloadService::cancelDownload(const QString &id)
{
    if (const std::shared_ptr<Transfer> transfer = m_cancelTokens.take(id)) {
        transfer->cancelled = true;
        // Aborting emits the reply's finished() at once; deferring it lets the caller finish
        // its own step (moving the entry to another list) before the transfer's failure path
        // runs, so that path finds the entry already gone, as it should.
        if (transfer->reply) {
            QMetaObject::invokeMethod(transfer->reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    }
    if (const QPointer<DownloadProgressStream> stream = m_progressControllers.take(id)) {
        stream->close();
        stream->deleteLater();
    }
    Q_EMIT changed();
}

void DownloadService::pauseDownload(const QString &id)
{
    cancelDownload(id);
    Q_EMIT changed();
}

void DownloadService::dispose()
{
    const auto transfers = m_cancelTokens.values();
    m_cancelTokens.clear();
    for (const std::shared_ptr<Transfer> &transfer : transfers) {
        transfer->cancelled = true;
        if (transfer->reply) {
            transfer->reply->abort();
        }
    }
    // Transfers already cancelled but not yet ended (their abort is still queued) end now too,
    // so that no transfer outlives the service.
    for (QNetworkReply *reply : m_client->findChildren<QNetworkReply *>()) {
        if (!reply->isFinished()) {
            reply->abort();
        }
    }
    const auto streams = m_progressControllers.values();
    m_progressControllers.clear();
    for (const QPointer<DownloadProgressStream> &stream : streams) {
        if (stream) {
            stream->close();
            stream->deleteLater();
        }
    }
}

void DownloadService::start(
    const QString &id, const QString &name, const QString &size, const QString &icon, const QString &downloadUrl, const QString &fileName)
{
    // The task runs to its end on its own; its result is in the stored lists.
    (void)startDownload(id, name, size, icon, downloadUrl, fileName);
}

QCoro::Task<DownloadResult> DownloadService::startDownload(QString id, QString name, QString size, QString icon, QString downloadUrl, QString fileName)
{
    const QString check = addressCheck(downloadUrl);
    if (!check.isEmpty()) {
        co_return failStart(id, u"下载失败: Exception: "_s + check);
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->id = id;
    transfer->serial = ++m_nextSerial;
    m_latestStart.insert(id, transfer->serial);

    cancelDownload(id);
    transfer->stream = new DownloadProgressStream(this);
    m_progressControllers.insert(id, transfer->stream);
    createDownloadItem(id, name, size, icon, downloadUrl, fileName);
    transfer->stream->publish();
    m_cancelTokens.insert(id, transfer);

    const QString directory = getDownloadDirectory();
    if (directory.isEmpty()) {
        co_return failTransfer(transfer, u"下载失败: 无法写入下载目录 (找不到文档目录)"_s, false);
    }
    const QString savePath = directory + u'/' + DownloadFileName::sanitize(fileName);
    updateDownloadProgress(*transfer, u"准备中..."_s, 0.001);

    // The body goes to a name of this transfer's own; the final name is only ever replaced by
    // a complete file.
    QFile file;
    bool opened = false;
    for (int attempt = 0; attempt < 8 && !opened; ++attempt) {
        file.setFileName(directory + u'/' + TempPrefix + QString::number(QRandomGenerator::global()->generate64(), 36) + TempSuffix);
        opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!opened) {
        const QString message = u"下载失败: 无法写入下载目录 (%1)"_s.arg(file.errorString());
        co_return failTransfer(transfer, message, false);
    }

    QNetworkRequest request { QUrl(downloadUrl) };
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Velarin/1.0"_s);
    // Installers are binary: asking for them uncompressed keeps the length header meaningful
    // for the progress figure and the completeness check.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Over HTTPS the client would otherwise negotiate HTTP/2, whose streams take whatever the
    // server sends regardless of the reply's read buffer size: a disk slower than the network
    // would then pile the installer up in memory. HTTP/1.1 keeps the bound, and one large
    // file gains nothing from multiplexing.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (const QString ca = AppSettings::extraCaCertificate(); !ca.isEmpty() && request.url().scheme() == u"https"_s) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(ca);
        request.setSslConfiguration(ssl);
    }

    QNetworkReply *reply = m_client->get(request);
    reply->setReadBufferSize(1 << 20);
    transfer->reply = reply;
    auto *job = new DownloadTransferJob(reply, &file, m_sendTimeout, m_receiveTimeout, m_writeDelayPerMiB);
    QPointer<DownloadService> self(this);
    connect(job, &DownloadTransferJob::progress, this, [this, transfer](qint64 received, qint64 total, double rate) {
        onProgress(transfer, received, total, rate);
    });
    co_await qCoro(job, &DownloadTransferJob::done);
    job->deleteLater();
    if (transfer->reply) {
        transfer->reply->deleteLater();
    }
    using End = DownloadTransferJob::End;
    End end = transfer->cancelled ? End::Cancelled : job->end();
    QString detail = job->detail();
    if (end == End::Success && self && !flushOut(file, &detail)) {
        end = End::WriteFailed;
    }
    file.close();
    if (end == End::Success && self) {
        bool synced = false;
        QString why;
        QThread *worker = QThread::create([path = file.fileName(), &synced, &why] {
            synced = syncToDisk(path, &why);
        });
        worker->start();
        // The wait is connected only when it starts: a worker that finished before that is
        // seen by the check, at the latest one interval later. (QCoro's own wait for the
        // thread, not a wait on its private finished signal, whose empty tag argument Qt hands
        // over as a null pointer.)
        while (!worker->isFinished()) {
            co_await qCoro(worker).waitForFinished(100ms);
        }
        worker->deleteLater();
        if (!synced) {
            end = End::WriteFailed;
            detail = why;
        }
        // The user may have cancelled the transfer while it was being written out.
        if (transfer->cancelled) {
            end = End::Cancelled;
        }
    }
    if (!self) {
        file.remove();
        co_return DownloadResult { DownloadResult::Outcome::Cancelled, u"下载已取消"_s, {} };
    }

    if (end == End::Success && !replaceFile(file.fileName(), savePath, &detail)) {
        end = End::WriteFailed;
    }
    if (end != End::Success) {
        file.remove();
        // Built outside any co_await expression: the message is a plain local.
        const QString message = failureMessage(end, job->status(), detail);
        co_return failTransfer(transfer, message, end == End::Cancelled);
    }
    moveToCompleted(id, savePath);
    finishRegistrations(transfer);
    co_return DownloadResult { DownloadResult::Outcome::Completed, {}, savePath };
}

DownloadResult DownloadService::failStart(const QString &id, const QString &message)
{
    // The address was refused before anything was registered. A transfer already running
    // under the id is none of this start's business; otherwise the entry (a resumed one, say)
    // is marked like any failed transfer.
    if (!m_cancelTokens.contains(id)) {
        markDownloadAsFailed(id, message);
    }
    return DownloadResult { DownloadResult::Outcome::Failed, message, {} };
}

DownloadResult DownloadService::failTransfer(const std::shared_ptr<Transfer> &transfer, const QString &message, bool cancelled)
{
    if (transfer->reply) {
        transfer->reply->deleteLater();
    }
    // Only the newest start under an id speaks for its entry; a transfer superseded by a
    // restart leaves the new entry alone.
    if (m_latestStart.value(transfer->id) == transfer->serial) {
        markDownloadAsFailed(transfer->id, message);
    }
    finishRegistrations(transfer);
    Diagnostics::line(u"DEBUG: 下载失败 %1: %2"_s.arg(transfer->id, message));
    return DownloadResult { cancelled ? DownloadResult::Outcome::Cancelled : DownloadResult::Outcome::Failed, message, {} };
}

void DownloadService::finishRegistrations(const std::shared_ptr<Transfer> &transfer)
{
    if (transfer->stream) {
        transfer->stream->close();
    }
    if (m_progressControllers.value(transfer->id) == transfer->stream) {
        m_progressControllers.remove(transfer->id);
    }
    if (transfer->stream) {
        transfer->stream->deleteLater();
    }
    if (m_cancelTokens.value(transfer->id) == transfer) {
        m_cancelTokens.remove(transfer->id);
    }
    if (m_latestStart.value(transfer->id) == transfer->serial) {
        m_latestStart.remove(transfer->id);
    }
}

bool DownloadService::ownsRegistration(const Transfer &transfer) const
{
    const std::shared_ptr<Transfer> registered = m_cancelTokens.value(transfer.id);
    return registered && registered.get() == &transfer && !transfer.cancelled;
}

void DownloadService::onProgress(const std::shared_ptr<Transfer> &transfer, qint64 received, qint64 total, double bytesPerSecond)
{
    // Without a length the fraction is unknown: the entry keeps "准备中..." until it finishes.
    if (total <= 0 || !ownsRegistration(*transfer)) {
        return;
    }
    const QString speed = calculateSpeed(bytesPerSecond);
    if (transfer->stream) {
        transfer->stream->publish();
    }
    updateDownloadProgress(*transfer, speed, std::clamp(double(received) / double(total), 0.0, 1.0));
}

void DownloadService::createDownloadItem(
    const QString &id, const QString &name, const QString &size, const QString &icon, const QString &downloadUrl, const QString &fileName)
{
    DownloadItem item;
    item.id = id;
    item.name = name;
    item.size = size;
    item.progress = 0.001;
    item.speed = u"准备中..."_s;
    item.icon = icon.isEmpty() ? u"assets/images/logo.png"_s : icon;
    item.status = DownloadStatus::Downloading;
    item.downloadUrl = downloadUrl;
    item.fileName = fileName;

    QList<DownloadItem> items = DownloadLists::readOrEmpty(DownloadLists::Downloading);
    const qsizetype at = DownloadLists::indexOf(items, id);
    if (at >= 0) {
        items[at] = item;
    } else {
        items.append(item);
    }
    DownloadLists::write(DownloadLists::Downloading, items);
    updateDownloadingCount();
}

void DownloadService::updateDownloadProgress(const Transfer &transfer, const QString &speed, double progress)
{
    if (!ownsRegistration(transfer)) {
        return;
    }
    std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Downloading);
    if (!items) {
        return;
    }
    const qsizetype at = DownloadLists::indexOf(*items, transfer.id);
    if (at < 0) {
        return;
    }
    DownloadItem &item = (*items)[at];
    item.progress = progress;
    item.speed = speed;
    DownloadLists::write(DownloadLists::Downloading, *items);
}

bool DownloadService::moveToCompleted(const QString &id, const QString &path)
{
    std::optional<QList<DownloadItem>> downloading = DownloadLists::read(DownloadLists::Downloading);
    std::optional<QList<DownloadItem>> completed = DownloadLists::read(DownloadLists::Completed);
    if (!downloading || !completed) {
        return false;
    }
    const qsizetype at = DownloadLists::indexOf(*downloading, id);
    if (at < 0) {
        return false;
    }
    const DownloadItem &old = downloading->at(at);
    DownloadItem done;
    done.id = old.id;
    done.name = old.name;
    done.size = old.size;
    done.icon = old.icon;
    done.progress = 1.0;
    done.speed = QString();
    done.status = DownloadStatus::Completed;
    done.completedTime = QDateTime::currentDateTime();
    done.filePath = path;
    downloading->removeAt(at);
    completed->prepend(done);
    DownloadLists::write(DownloadLists::Downloading, *downloading);
    DownloadLists::write(DownloadLists::Completed, *completed);
    PreferenceStore::instance()->setBool(DownloadLists::HasNewCompleted, true);
    updateDownloadingCount();
    return true;
}

void DownloadService::markDownloadAsFailed(const QString &id, const QString &message)
{
    if (std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Downloading)) {
        const qsizetype at = DownloadLists::indexOf(*items, id);
        if (at >= 0) {
            const DownloadItem old = items->at(at);
            DownloadItem failed;
            failed.id = old.id;
            failed.name = old.name;
            failed.size = old.size;
            failed.progress = old.progress;
            failed.icon = old.icon;
            failed.speed = u"Failed: "_s + message;
            failed.status = DownloadStatus::Cancelled;
            (*items)[at] = failed;
            DownloadLists::write(DownloadLists::Downloading, *items);
        }
    }
    updateDownloadingCount();
}

void DownloadService::updateDownloadingCount()
{
    Q_EMIT changed();
}

#include "downloadservice.moc"
