#include "downloadservice.h"

#include "apiclient.h"
#include "appsettings.h"
#include "diagnostics.h"
#include "downloadfilename.h"
#include "isolatedtext.h"
#include "platform.h"
#include "preferencestore.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSslConfiguration>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
DownloadService *s_instance = nullptr;

// A public request-testing service: its URLs answer with echo data, never an installer.
const QString TestServiceHost = u"httpbin.org"_s;
const QString MaxConcurrentKey = u"max_concurrent_downloads"_s;
const QString SpeedLimitKey = u"download_speed_limit"_s;
const QString NotificationKey = u"notification_enabled"_s;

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

// The part of a partial file's name that stands for its entry. Ids are decimal times in
// practice; anything else (the store can be edited by hand) is hashed, so the name stays
// one plain file name in the downloads folder.
QString partialKey(const QString &id)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_-]{1,64}$"_s);
    if (plain.match(id).hasMatch()) {
        return id;
    }
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

// What is known about a partial file: where it came from, the server's validator and size,
// how many of its bytes are known to be on the disk (synced), and, once the transfer stopped
// cleanly, the file's size and time then. A file whose size or time no longer match was
// changed by someone else and is not trusted. After a power cut the file's size can cover a
// tail that was never written out (zeros, or older blocks), so only the durable length is
// ever resumed from.
struct PartialRecord
{
    QString url;
    QByteArray validator;
    qint64 total = -1;
    qint64 size = -1;
    qint64 modified = -1;
    qint64 durable = 0;
};

std::optional<PartialRecord> readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    PartialRecord record;
    record.url = o.value(u"url"_s).toString();
    record.validator = o.value(u"validator"_s).toString().toLatin1();
    record.total = qint64(o.value(u"total"_s).toDouble(-1));
    record.size = qint64(o.value(u"size"_s).toDouble(-1));
    record.modified = qint64(o.value(u"modified"_s).toDouble(-1));
    record.durable = std::max<qint64>(0, qint64(o.value(u"durable"_s).toDouble(0)));
    return record;
}

void writeRecord(const QString &path, const PartialRecord &record)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    const QJsonObject o {
        { u"url"_s, record.url },
        { u"validator"_s, QString::fromLatin1(record.validator) },
        { u"total"_s, double(record.total) },
        { u"size"_s, double(record.size) },
        { u"modified"_s, double(record.modified) },
        { u"durable"_s, double(record.durable) },
    };
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    file.commit();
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

// The user-facing text for how a transfer ended.
QString failureMessage(DownloadTransferJob::End end, int status, const QString &detail)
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
    case End::StartOver:
        return u"服务器错误 (416)"_s;
    case End::ConnectionError:
        return u"网络连接失败"_s;
    case End::WriteFailed:
        return u"下载失败: 写入文件失败 (%1)"_s.arg(detail);
    case End::Incomplete:
        return u"下载失败: 连接中断，文件不完整"_s;
    case End::BadRange:
        return u"下载失败: "_s + detail;
    case End::ClientError:
    case End::Running:
    case End::Success:
        break;
    }
    return u"下载失败: "_s + detail;
}

void quitRoutine()
{
    if (s_instance) {
        s_instance->dispose();
    }
}
}

// Opens when a waiting transfer gets its place in the queue (or is stopped while waiting).
class DownloadQueueGate : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void opened();
};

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

// One transfer's shared state: the cancel handle, the queue and the registrations point at it.
struct DownloadService::Transfer
{
    QString id;
    QString name;
    quint64 serial = 0;
    bool cancelled = false;
    std::optional<StopReason> reason;
    bool waiting = false;
    // Stopped to give its place back when the limit was lowered: it waits again and resumes.
    bool requeued = false;
    QPointer<DownloadQueueGate> gate;
    QPointer<QNetworkReply> reply;
    QPointer<DownloadTransferJob> job;
    QPointer<DownloadProgressStream> stream;
    QFile file;
    QString recordPath;
    PartialRecord record;
};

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
    m_ticker.setInterval(ProgressInterval);
    connect(&m_ticker, &QTimer::timeout, this, &DownloadService::onTick);
    // Settings take effect at once: a changed limit applies to the running transfers, a
    // raised count starts waiting ones.
    connect(PreferenceStore::instance(), &PreferenceStore::valueChanged, this, [this](const QString &key) {
        if (key == MaxConcurrentKey || key == SpeedLimitKey) {
            applySettings();
            schedule();
        }
    });
    // Closing the window ends the event loop; the transfers end with it, as pauses. The post
    // routine covers an application object torn down without its loop having run.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &DownloadService::onQuit);
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine(quitRoutine);
        }
    }
    applySettings();
    recoverInterruptedDownloads();
    updateDownloadingCount();
}

DownloadService::~DownloadService()
{
    dispose();
    if (s_instance == this) {
        s_instance = nullptr;
    }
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
    // run that ended mid-transfer. It becomes paused, with its address and file name and its
    // partial file, so the user can resume it where it stopped.
    std::optional<QList<DownloadItem>> downloading = DownloadLists::read(DownloadLists::Downloading);
    if (!downloading) {
        return;
    }
    QList<DownloadItem> remaining;
    QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    int interrupted = 0;
    for (DownloadItem item : std::as_const(*downloading)) {
        if (item.status != DownloadStatus::Downloading) {
            remaining.append(item);
            continue;
        }
        item.status = DownloadStatus::Paused;
        // The last rate was measured by a run that has ended; shown on a card that is not
        // moving it would read as a live figure.
        item.speed = QString();
        DownloadLists::appendOnce(paused, item);
        ++interrupted;
    }
    if (interrupted > 0) {
        DownloadLists::commit({ .downloading = remaining, .completed = {}, .paused = paused, .hasNewCompleted = {} });
        Diagnostics::line(u"DEBUG: %1 个中断的下载已转为暂停"_s.arg(interrupted));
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

QString DownloadService::partialFileName(const QString &id)
{
    return TempPrefix + partialKey(id) + TempSuffix;
}

QString DownloadService::partialRecordName(const QString &id)
{
    return TempPrefix + partialKey(id) + RecordSuffix;
}

int DownloadService::downloadingCount() const
{
    return static_cast<int>(DownloadLists::readOrEmpty(DownloadLists::Downloading).size());
}

QList<DownloadItem> DownloadService::downloadingItems() const
{
    return DownloadLists::readOrEmpty(DownloadLists::Downloading);
}

std::optional<QList<DownloadItem>> DownloadService::readDownloadingItems() const
{
    return DownloadLists::read(DownloadLists::Downloading);
}

void DownloadService::storeEmptyListsIfNone()
{
    if (!downloadingItems().isEmpty() || !completedItems().isEmpty() || !pausedItems().isEmpty()) {
        return;
    }
    DownloadLists::commit(
        { .downloading = QList<DownloadItem> {}, .completed = QList<DownloadItem> {}, .paused = QList<DownloadItem> {}, .hasNewCompleted = {} });
}

QList<DownloadItem> DownloadService::completedItems() const
{
    return DownloadLists::readOrEmpty(DownloadLists::Completed);
}

QList<DownloadItem> DownloadService::pausedItems() const
{
    return DownloadLists::readOrEmpty(DownloadLists::Paused);
}

bool DownloadService::hasNewCompleted() const
{
    return PreferenceStore::instance()->getBool(DownloadLists::HasNewCompleted).valueOr(false);
}

void DownloadService::markCompletedSeen()
{
    PreferenceStore::instance()->setBool(DownloadLists::HasNewCompleted, false);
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

bool DownloadService::isWaiting(const QString &id) const
{
    const std::shared_ptr<Transfer> transfer = m_cancelTokens.value(id);
    return transfer && transfer->waiting;
}

void DownloadService::applySettings()
{
    const double megabytes = PreferenceStore::instance()->getDouble(SpeedLimitKey).valueOr(0.0);
    m_limiter.setRate(std::isfinite(megabytes) && megabytes > 0.0 ? megabytes * 1024.0 * 1024.0 : 0.0);
}

void DownloadService::schedule()
{
    if (m_quitting) {
        return;
    }
    const qint64 limit = concurrencyLimit();
    // A lowered limit applies at once: the transfers started last give their places back.
    // Each keeps its partial file and waits again at the head of the queue, in its order.
    qint64 surplus = placesTaken() - limit;
    for (qsizetype i = m_active.size() - 1; i >= 0 && surplus > 0; --i) {
        const std::shared_ptr<Transfer> &transfer = m_active.at(i);
        // One being written out has all its bytes: it is let finish.
        if (transfer->requeued || transfer->cancelled || !transfer->job) {
            continue;
        }
        transfer->requeued = true;
        transfer->job->stop(DownloadTransferJob::End::Cancelled);
        --surplus;
    }
    while (!m_waiting.empty() && placesTaken() < limit) {
        const std::shared_ptr<Transfer> next = m_waiting.front();
        m_waiting.pop_front();
        next->waiting = false;
        m_active.append(next);
        if (next->gate) {
            QMetaObject::invokeMethod(next->gate, &DownloadQueueGate::opened, Qt::QueuedConnection);
        }
    }
}

qint64 DownloadService::concurrencyLimit()
{
    return std::clamp<qint64>(PreferenceStore::instance()->getInt(MaxConcurrentKey).valueOr(3), 1, 10);
}

qint64 DownloadService::placesTaken() const
{
    return std::count_if(m_active.cbegin(), m_active.cend(), [](const std::shared_ptr<Transfer> &transfer) {
        return !transfer->requeued;
    });
}

void DownloadService::stopTransfer(const QString &id, StopReason reason)
{
    const std::shared_ptr<Transfer> transfer = m_cancelTokens.take(id);
    if (transfer) {
        transfer->cancelled = true;
        transfer->reason = reason;
        if (transfer->waiting) {
            transfer->waiting = false;
            std::erase(m_waiting, transfer);
            if (transfer->gate) {
                QMetaObject::invokeMethod(transfer->gate, &DownloadQueueGate::opened, Qt::QueuedConnection);
            }
        }
        // The job stops writing now; its end (and the transfer's end path) comes through the
        // event loop, after the caller has finished its own step (moving the entry).
        if (transfer->job) {
            transfer->job->stop(DownloadTransferJob::End::Cancelled);
        }
    }
    if (const QPointer<DownloadProgressStream> stream = m_progressControllers.take(id)) {
        stream->close();
        stream->deleteLater();
    }
}

void DownloadService::keepPartial(Transfer &transfer)
{
    if (!transfer.file.isOpen()) {
        return;
    }
    transfer.file.flush();
    transfer.file.close();
    // Only the newest start under the id speaks for the partial file.
    if (m_latestStart.value(transfer.id, transfer.serial) != transfer.serial || transfer.record.validator.isEmpty()) {
        return;
    }
    // The bytes are synced before the record claims them: a record that outlives a power cut
    // must not vouch for a tail that never reached the disk. The write-behind has already
    // written out all but the last few MiB, so this is short.
    QString error;
    const bool synced = Platform::syncFile(transfer.file.fileName(), &error);
    const QFileInfo info(transfer.file.fileName());
    PartialRecord record = transfer.record;
    record.size = info.size();
    record.modified = info.lastModified().toMSecsSinceEpoch();
    if (synced) {
        record.durable = info.size();
    }
    writeRecord(transfer.recordPath, record);
}

void DownloadService::deletePartial(const QString &id)
{
    const QString dir = AppSettings::downloadsDir();
    if (dir.isEmpty()) {
        return;
    }
    const QDir downloads(dir);
    QFile::remove(downloads.filePath(partialFileName(id)));
    QFile::remove(downloads.filePath(partialRecordName(id)));
}

void DownloadService::cancelDownload(const QString &id)
{
    const bool running = m_cancelTokens.contains(id);
    stopTransfer(id, StopReason::Cancel);
    if (!running) {
        deletePartial(id);
    }
    Q_EMIT changed();
}

bool DownloadService::pauseDownload(const QString &id)
{
    stopTransfer(id, StopReason::Pause);
    Q_EMIT changed();
    std::optional<QList<DownloadItem>> downloading = DownloadLists::read(DownloadLists::Downloading);
    const qsizetype at = downloading ? DownloadLists::indexOf(*downloading, id) : -1;
    if (at < 0) {
        // Finished or removed meanwhile: there is nothing left to pause.
        Q_EMIT changed();
        return false;
    }
    DownloadItem paused = downloading->at(at);
    paused.status = DownloadStatus::Paused;
    if (paused.speed == WaitingText) {
        paused.speed = QString();
    }
    DownloadLists::removeAll(*downloading, id);
    QList<DownloadItem> pausedList = DownloadLists::readOrEmpty(DownloadLists::Paused);
    DownloadLists::appendOnce(pausedList, paused);
    const bool moved = DownloadLists::commit({ .downloading = *downloading, .completed = {}, .paused = pausedList, .hasNewCompleted = {} });
    Q_EMIT changed();
    return moved;
}

bool DownloadService::cancel(const QString &id)
{
    cancelDownload(id);
    bool found = false;
    DownloadLists::Change change;
    if (std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Downloading)) {
        found |= DownloadLists::indexOf(*items, id) >= 0;
        DownloadLists::removeAll(*items, id);
        change.downloading = *items;
    }
    if (std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Paused)) {
        found |= DownloadLists::indexOf(*items, id) >= 0;
        DownloadLists::removeAll(*items, id);
        change.paused = *items;
    }
    DownloadLists::commit(change);
    Q_EMIT changed();
    return found;
}

DownloadService::ResumeCheck DownloadService::canResume(const QString &id) const
{
    const std::optional<DownloadItem> item = DownloadLists::find(DownloadLists::readOrEmpty(DownloadLists::Paused), id);
    if (!item) {
        return ResumeCheck::NotPaused;
    }
    if (!item->downloadUrl || item->downloadUrl->isEmpty() || !item->fileName || item->fileName->isEmpty()) {
        return ResumeCheck::MissingInfo;
    }
    return ResumeCheck::Ready;
}

QCoro::Task<DownloadResult> DownloadService::resumeDownload(QString id)
{
    if (canResume(id) != ResumeCheck::Ready) {
        co_return DownloadResult { DownloadResult::Outcome::Failed, u"无法恢复下载：缺少下载信息"_s, {} };
    }
    QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    QList<DownloadItem> downloading = DownloadLists::readOrEmpty(DownloadLists::Downloading);
    DownloadItem before = *DownloadLists::find(paused, id);
    DownloadLists::removeAll(paused, id);
    DownloadItem running = before;
    running.speed = u"0 MB/s"_s;
    running.status = DownloadStatus::Downloading;
    DownloadLists::placeOnce(downloading, running);
    if (!DownloadLists::commit({ .downloading = downloading, .completed = {}, .paused = paused, .hasNewCompleted = {} })) {
        // The entry is still paused, and only there: starting its transfer would add it to
        // the list in progress a second time.
        co_return DownloadResult { DownloadResult::Outcome::Failed, u"下载失败: 无法保存下载记录"_s, {} };
    }
    Q_EMIT changed();
    co_return co_await runResumed(before);
}

QCoro::Task<DownloadResult> DownloadService::runResumed(DownloadItem before)
{
    QPointer<DownloadService> self(this);
    const DownloadResult result
        = co_await startDownload(before.id, before.name, before.size, before.icon, before.downloadUrl.value_or(QString()), before.fileName.value_or(QString()));
    // A transfer the user paused or cancelled (or restarted) has already been placed by that
    // action.
    if (!self || result.ok() || result.cancelled() || m_quitting) {
        co_return result;
    }
    QList<DownloadItem> downloading = DownloadLists::readOrEmpty(DownloadLists::Downloading);
    QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    DownloadLists::removeAll(downloading, before.id);
    before.status = DownloadStatus::Paused;
    DownloadLists::appendOnce(paused, before);
    DownloadLists::commit({ .downloading = downloading, .completed = {}, .paused = paused, .hasNewCompleted = {} });
    Q_EMIT changed();
    co_return result;
}

int DownloadService::pauseAll()
{
    QList<DownloadItem> downloading = DownloadLists::readOrEmpty(DownloadLists::Downloading);
    QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    // Pausing stops the transfers too: an entry on the paused tab whose transfer kept running
    // would finish behind the user's back.
    const QStringList running = m_cancelTokens.keys();
    for (const QString &id : running) {
        stopTransfer(id, StopReason::Pause);
    }
    for (DownloadItem item : std::as_const(downloading)) {
        item.status = DownloadStatus::Paused;
        if (item.speed == WaitingText) {
            item.speed = QString();
        }
        DownloadLists::appendOnce(paused, item);
    }
    DownloadLists::commit({ .downloading = QList<DownloadItem> {}, .completed = {}, .paused = paused, .hasNewCompleted = {} });
    Q_EMIT changed();
    return static_cast<int>(downloading.size());
}

int DownloadService::resumeAll()
{
    QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
    QList<DownloadItem> downloading = DownloadLists::readOrEmpty(DownloadLists::Downloading);
    QList<DownloadItem> stuck;
    QList<DownloadItem> resumed;
    for (const DownloadItem &item : std::as_const(paused)) {
        if (!item.downloadUrl || item.downloadUrl->isEmpty() || !item.fileName || item.fileName->isEmpty()) {
            // Without an address nothing can run: such an entry stays where the user can see it.
            stuck.append(item);
            continue;
        }
        resumed.append(item);
        DownloadItem running = item;
        running.speed = u"0 MB/s"_s;
        running.status = DownloadStatus::Downloading;
        DownloadLists::placeOnce(downloading, running);
    }
    if (!DownloadLists::commit({ .downloading = downloading, .completed = {}, .paused = stuck, .hasNewCompleted = {} })) {
        Q_EMIT changed();
        return static_cast<int>(paused.size());
    }
    Q_EMIT changed();
    for (const DownloadItem &item : std::as_const(resumed)) {
        // Each runs to its end on its own; the queue decides how many run at once.
        (void)runResumed(item);
    }
    return static_cast<int>(stuck.size());
}

DownloadService::RemoveResult DownloadService::removeCompleted(const QString &id)
{
    QList<DownloadItem> completed = DownloadLists::readOrEmpty(DownloadLists::Completed);
    const std::optional<DownloadItem> item = DownloadLists::find(completed, id);
    if (!item) {
        return RemoveResult::NotFound;
    }
    RemoveResult result = RemoveResult::Removed;
    // The path comes from the store, which can be edited by hand: only a file directly in the
    // downloads folder is ever deleted from here.
    if (item->filePath && !item->filePath->isEmpty()) {
        const QFileInfo file(*item->filePath);
        if (file.exists() || file.isSymLink()) {
            const QString folder = QFileInfo(AppSettings::downloadsDir()).canonicalFilePath();
            const bool inside = file.isFile() && !file.isSymLink() && !folder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
            if (!inside || !QFile::remove(file.absoluteFilePath())) {
                result = RemoveResult::FileKept;
            }
        }
    }
    DownloadLists::removeAll(completed, id);
    DownloadLists::commit({ .downloading = {}, .completed = completed, .paused = {}, .hasNewCompleted = {} });
    Q_EMIT changed();
    return result;
}

void DownloadService::clearCompleted(const QStringList &ids)
{
    QList<DownloadItem> completed = DownloadLists::readOrEmpty(DownloadLists::Completed);
    for (const QString &id : ids) {
        DownloadLists::removeAll(completed, id);
    }
    DownloadLists::commit({ .downloading = {}, .completed = completed, .paused = {}, .hasNewCompleted = {} });
    Q_EMIT changed();
}

qint64 DownloadService::cleanCache()
{
    const QString dir = AppSettings::downloadsDir();
    if (dir.isEmpty()) {
        return 0;
    }
    // Partial files of a listed or running entry are kept. A record is replaced through a
    // temporary file beside it (its name plus a random ending, where the system cannot
    // create unnamed files), which a crash during that write leaves behind: only a transfer
    // still downloading, here or in another running copy, may be writing one.
    QSet<QString> owned;
    QSet<QString> writing;
    for (const QString &key : { DownloadLists::Downloading, DownloadLists::Paused }) {
        const std::optional<QList<DownloadItem>> items = DownloadLists::read(key);
        if (!items) {
            // A list that cannot be read may still name these files: nothing is deleted.
            return 0;
        }
        for (const DownloadItem &item : *items) {
            owned.insert(partialKey(item.id));
            if (key == DownloadLists::Downloading) {
                writing.insert(partialKey(item.id));
            }
        }
    }
    for (const QString &id : m_cancelTokens.keys()) {
        owned.insert(partialKey(id));
        writing.insert(partialKey(id));
    }
    qint64 freed = 0;
    const QDir downloads(dir);
    const QString recordTemp = RecordSuffix + u'.';
    const QFileInfoList files = downloads.entryInfoList(
        { TempPrefix + u'*' + TempSuffix, TempPrefix + u'*' + RecordSuffix, TempPrefix + u'*' + recordTemp + u'*' }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        const qsizetype tempAt = name.lastIndexOf(recordTemp);
        const bool leftover = tempAt > 0 && !name.endsWith(RecordSuffix);
        const qsizetype end = leftover ? tempAt : name.size() - (name.endsWith(TempSuffix) ? TempSuffix.size() : RecordSuffix.size());
        const QString key = name.mid(TempPrefix.size(), end - TempPrefix.size());
        if ((leftover ? writing : owned).contains(key) || file.isSymLink()) {
            continue;
        }
        const qint64 size = file.size();
        if (QFile::remove(file.absoluteFilePath())) {
            freed += size;
        }
    }
    return freed;
}

void DownloadService::onQuit()
{
    if (m_quitting) {
        return;
    }
    m_quitting = true;
    m_ticker.stop();
    const QList<std::shared_ptr<Transfer>> transfers = m_cancelTokens.values();
    QSet<QString> ids;
    for (const std::shared_ptr<Transfer> &transfer : transfers) {
        ids.insert(transfer->id);
    }
    // Every entry whose transfer this run owns becomes paused, in one write, with its address
    // and file name: the next start shows it where the user can resume it.
    const bool ownsLists = m_lock && m_lock->isLocked();
    if (std::optional<QList<DownloadItem>> downloading = DownloadLists::read(DownloadLists::Downloading)) {
        QList<DownloadItem> remaining;
        QList<DownloadItem> paused = DownloadLists::readOrEmpty(DownloadLists::Paused);
        bool moved = false;
        for (DownloadItem item : std::as_const(*downloading)) {
            if (item.status == DownloadStatus::Downloading && (ownsLists || ids.contains(item.id))) {
                item.status = DownloadStatus::Paused;
                item.speed = QString();
                DownloadLists::appendOnce(paused, item);
                moved = true;
            } else {
                remaining.append(item);
            }
        }
        if (moved) {
            DownloadLists::commit({ .downloading = remaining, .completed = {}, .paused = paused, .hasNewCompleted = {} });
        }
    }
    // The loop may never run again: each file is closed and recorded here, not in the
    // transfer's own end path.
    for (const std::shared_ptr<Transfer> &transfer : transfers) {
        stopTransfer(transfer->id, StopReason::Quit);
        if (transfer->reply) {
            transfer->reply->abort();
        }
        keepPartial(*transfer);
    }
    m_waiting.clear();
}

void DownloadService::dispose()
{
    onQuit();
    // Transfers already stopped but not yet ended end now too, so that no transfer outlives
    // the service.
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
    for (const std::shared_ptr<Transfer> &transfer : std::as_const(m_active)) {
        keepPartial(*transfer);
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
    if (m_quitting) {
        co_return DownloadResult { DownloadResult::Outcome::Cancelled, u"下载已取消"_s, {} };
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->id = id;
    transfer->name = name;
    transfer->serial = ++m_nextSerial;

    // Whatever ran under the id ends now; its partial file is this start's to resume.
    stopTransfer(id, StopReason::Supersede);
    Q_EMIT changed();
    m_latestStart.insert(id, transfer->serial);
    transfer->stream = new DownloadProgressStream(this);
    m_progressControllers.insert(id, transfer->stream);
    createDownloadItem(id, name, size, icon, downloadUrl, fileName);
    transfer->stream->publish();
    m_cancelTokens.insert(id, transfer);
    co_return co_await runTransfer(transfer, downloadUrl, fileName);
}

QCoro::Task<DownloadResult> DownloadService::runTransfer(std::shared_ptr<Transfer> transfer, QString downloadUrl, QString fileName)
{
    QPointer<DownloadService> self(this);
    const QString directory = getDownloadDirectory();
    if (directory.isEmpty()) {
        co_return failTransfer(transfer, u"下载失败: 无法写入下载目录 (找不到文档目录)"_s, false);
    }
    const QString savePath = directory + u'/' + DownloadFileName::sanitize(fileName);
    static const bool streaming = (Platform::keepStreamingBuffers(), true);
    Q_UNUSED(streaming);

    using End = DownloadTransferJob::End;
    End end = End::Running;
    int status = 0;
    QString detail;
    const QString partPath = directory + u'/' + partialFileName(transfer->id);
    transfer->recordPath = directory + u'/' + partialRecordName(transfer->id);
    const auto leaveQueue = [this, transfer] {
        m_active.removeOne(transfer);
        schedule();
    };
    // A place in the queue, or a wait in it; again after giving the place back to a lowered
    // limit, then at the head of the queue.
    for (bool requeued = false;; requeued = true) {
        schedule();
        if (!requeued && m_waiting.empty() && placesTaken() < concurrencyLimit()) {
            m_active.append(transfer);
        } else {
            transfer->waiting = true;
            QPointer<DownloadQueueGate> gate = new DownloadQueueGate(this);
            transfer->gate = gate;
            if (requeued) {
                m_waiting.push_front(transfer);
            } else {
                m_waiting.push_back(transfer);
            }
            setWaitingText(*transfer);
            m_ticker.start();
            if (requeued) {
                // The limit may have been raised again meanwhile.
                schedule();
            }
            co_await qCoro(gate.data(), &DownloadQueueGate::opened);
            if (!self) {
                co_return DownloadResult { DownloadResult::Outcome::Cancelled, u"下载已取消"_s, {} };
            }
            gate->deleteLater();
            if (transfer->cancelled) {
                m_active.removeOne(transfer);
                schedule();
                co_return failTransfer(transfer, u"下载已取消"_s, true);
            }
        }
        if (!m_ticker.isActive()) {
            m_ticker.start();
        }

        // The partial file of this entry, kept from an earlier transfer, is resumed when it
        // is untouched, came from the same address and the server gave a validator for it;
        // from the length known to be on the disk, never past it.
        const QFileInfo partInfo(partPath);
        if (partInfo.exists() && (!partInfo.isFile() || partInfo.isSymLink())) {
            leaveQueue();
            co_return failTransfer(transfer, u"下载失败: 无法写入下载目录 (%1 不是普通文件)"_s.arg(partInfo.fileName()), false);
        }
        qint64 offset = 0;
        QByteArray validator;
        if (const std::optional<PartialRecord> record = readRecord(transfer->recordPath); record && partInfo.isFile()) {
            const qint64 size = partInfo.size();
            const bool untouched = record->size < 0 || (record->size == size && record->modified == partInfo.lastModified().toMSecsSinceEpoch());
            const qint64 kept = std::min(record->durable, size);
            if (record->url == downloadUrl && !record->validator.isEmpty() && untouched && kept > 0 && (record->total < 0 || kept < record->total)) {
                offset = kept;
                validator = record->validator;
                transfer->record = *record;
            }
        }
        transfer->file.setFileName(partPath);
        // Whatever lies past the durable length is cut off before anything is appended.
        if (!transfer->file.open(QIODevice::ReadWrite) || !transfer->file.resize(offset) || !transfer->file.seek(offset)) {
            const QString message = u"下载失败: 无法写入下载目录 (%1)"_s.arg(transfer->file.errorString());
            transfer->file.close();
            leaveQueue();
            co_return failTransfer(transfer, message, false);
        }
        if (offset == 0) {
            QFile::remove(transfer->recordPath);
        }

        for (int attempt = 0;; ++attempt) {
            QNetworkRequest request { QUrl(downloadUrl) };
            request.setHeader(QNetworkRequest::UserAgentHeader, u"Velarin/1.0"_s);
            // Installers are binary: asking for them uncompressed keeps the length header
            // meaningful for the progress figure and the completeness check, and ranges count
            // bytes of the file itself.
            request.setRawHeader("Accept-Encoding", "identity");
            if (offset > 0) {
                request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
                request.setRawHeader("If-Range", validator);
            }
            request.setMaximumRedirectsAllowed(5);
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            // Over HTTPS the client would otherwise negotiate HTTP/2, whose streams take whatever
            // the server sends regardless of the reply's read buffer size: a disk slower than the
            // network would then pile the installer up in memory.
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            if (request.url().scheme() == u"https"_s) {
                // The same trust as the API's: the system's CAs plus the configured extra one,
                // given as a file or as PEM text.
                request.setSslConfiguration(ApiClient::instance()->sslConfiguration());
            }

            QNetworkReply *reply = m_client->get(request);
            reply->setReadBufferSize(1 << 20);
            transfer->reply = reply;
            DownloadTransferJob::Options options;
            options.offset = offset;
            options.validator = validator;
            options.sendTimeout = m_sendTimeout;
            options.receiveTimeout = m_receiveTimeout;
            options.writeDelayPerMiB = m_writeDelayPerMiB;
            options.limiter = &m_limiter;
            options.writeBehind = true;
            // On the write-behind's thread: each durable length goes into the record, so that
            // a resume after a crash or power cut starts from bytes that are really there.
            options.onDurable = [recordPath = transfer->recordPath, downloadUrl](qint64 durable, const QByteArray &validator, qint64 total) {
                if (!validator.isEmpty()) {
                    writeRecord(recordPath, PartialRecord { downloadUrl, validator, total, -1, -1, durable });
                }
            };
            auto *job = new DownloadTransferJob(reply, &transfer->file, options);
            transfer->job = job;
            connect(job, &DownloadTransferJob::started, this, [transfer, job, downloadUrl] {
                // The kept part of a resumed file was durable when it was resumed from.
                transfer->record = PartialRecord { downloadUrl, job->validator(), job->total(), -1, -1, job->written() };
                if (!job->validator().isEmpty()) {
                    writeRecord(transfer->recordPath, transfer->record);
                } else {
                    QFile::remove(transfer->recordPath);
                }
            });
            co_await qCoro(job, &DownloadTransferJob::done);
            end = transfer->cancelled ? End::Cancelled : job->end();
            status = job->status();
            detail = job->detail();
            transfer->job = nullptr;
            job->deleteLater();
            // The reply belongs to the service's network manager: gone with the service.
            if (transfer->reply) {
                transfer->reply->deleteLater();
            }
            if (!self) {
                co_return DownloadResult { DownloadResult::Outcome::Cancelled, u"下载已取消"_s, {} };
            }
            // Once only: the second request asks for the whole file, and a server that cannot
            // serve that either has failed.
            if (end == End::StartOver && attempt == 0 && offset > 0) {
                offset = 0;
                validator.clear();
                QFile::remove(transfer->recordPath);
                if (!transfer->file.resize(0) || !transfer->file.seek(0)) {
                    end = End::WriteFailed;
                    detail = transfer->file.errorString();
                    break;
                }
                continue;
            }
            break;
        }
        if (end == End::Cancelled && transfer->requeued && !transfer->cancelled) {
            transfer->requeued = false;
            keepPartial(*transfer);
            m_active.removeOne(transfer);
            continue;
        }
        break;
    }
    leaveQueue();

    if (end == End::Success && !flushOut(transfer->file, &detail)) {
        end = End::WriteFailed;
    }
    if (end == End::Success) {
        transfer->file.close();
        // The answer comes back through a future: a timed wait on the thread's own finished
        // signal could be woken by a finish queued just as its timer fired, after the wait was
        // gone, and crashed ten simultaneous downloads about one run in four.
        QPromise<std::pair<bool, QString>> promise;
        QFuture<std::pair<bool, QString>> syncing = promise.future();
        promise.start();
        QThread *worker = QThread::create([path = partPath, promise = std::move(promise)]() mutable {
            QString why;
            const bool ok = Platform::syncFile(path, &why);
            promise.addResult(std::pair { ok, why });
            promise.finish();
        });
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        const auto [synced, why] = co_await syncing;
        if (!self) {
            co_return DownloadResult { DownloadResult::Outcome::Cancelled, u"下载已取消"_s, {} };
        }
        if (!synced) {
            end = End::WriteFailed;
            detail = why;
        }
        // The user may have stopped the transfer while it was being written out.
        if (transfer->cancelled) {
            end = End::Cancelled;
        }
    }
    const bool newest = m_latestStart.value(transfer->id) == transfer->serial;
    if (end == End::Cancelled) {
        if (transfer->reason == StopReason::Cancel && newest) {
            transfer->file.close();
            deletePartial(transfer->id);
        } else {
            keepPartial(*transfer);
        }
        co_return failTransfer(transfer, u"下载已取消"_s, true);
    }
    if (end == End::Success && !Platform::replaceFile(partPath, savePath, &detail)) {
        end = End::WriteFailed;
    }
    if (end != End::Success) {
        transfer->file.close();
        // A failed entry loses its address, so its bytes could never be resumed.
        if (newest) {
            deletePartial(transfer->id);
        }
        const QString message = failureMessage(end, status, detail);
        notifyEnded(transfer->name, false, message);
        co_return failTransfer(transfer, message, false);
    }
    QFile::remove(transfer->recordPath);
    moveToCompleted(transfer->id, savePath);
    notifyEnded(transfer->name, true, {});
    finishRegistrations(transfer);
    co_return DownloadResult { DownloadResult::Outcome::Completed, {}, savePath };
}

void DownloadService::notifyEnded(const QString &name, bool ok, const QString &message)
{
    if (!PreferenceStore::instance()->getBool(NotificationKey).valueOr(true)) {
        return;
    }
    // While the user is looking at the window, its own message at the bottom says it.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app && QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow()) {
        return;
    }
    // Isolated as the window's own messages are: a right-to-left name must not reorder the
    // words around it.
    const QString isolated = IsolatedText::isolate(name);
    Platform::showNotification(ok ? u"下载完成"_s : u"下载失败"_s, ok ? isolated + u" 下载完成"_s : isolated + u": "_s + message);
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
    // restart leaves the new entry alone, and at quit the entry has been paused already.
    if (m_latestStart.value(transfer->id) == transfer->serial && !m_quitting) {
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

void DownloadService::onTick()
{
    applySettings();
    schedule();
    if (m_active.isEmpty() && m_waiting.empty()) {
        m_ticker.stop();
        return;
    }
    std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Downloading);
    if (!items) {
        return;
    }
    bool any = false;
    for (const std::shared_ptr<Transfer> &transfer : std::as_const(m_active)) {
        DownloadTransferJob *job = transfer->job;
        // Without a length the fraction is unknown: the entry keeps "准备中..." until it ends.
        if (!job || !ownsRegistration(*transfer) || job->total() <= 0) {
            continue;
        }
        const qsizetype at = DownloadLists::indexOf(*items, transfer->id);
        if (at < 0) {
            continue;
        }
        DownloadItem &item = (*items)[at];
        item.progress = std::clamp(double(job->written()) / double(job->total()), 0.0, 1.0);
        item.speed = calculateSpeed(job->sampleRate());
        any = true;
        if (transfer->stream) {
            transfer->stream->publish();
        }
    }
    if (any) {
        // One commit for every transfer, and one that does not wait for the disk.
        DownloadLists::commit({ .downloading = *items, .completed = {}, .paused = {}, .hasNewCompleted = {} }, PreferenceStore::Durability::Relaxed);
        Q_EMIT progressChanged();
    }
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

void DownloadService::setWaitingText(const Transfer &transfer)
{
    std::optional<QList<DownloadItem>> items = DownloadLists::read(DownloadLists::Downloading);
    const qsizetype at = items ? DownloadLists::indexOf(*items, transfer.id) : -1;
    if (at < 0) {
        return;
    }
    (*items)[at].speed = WaitingText;
    DownloadLists::write(DownloadLists::Downloading, *items);
    Q_EMIT changed();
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
    DownloadLists::commit({ .downloading = *downloading, .completed = *completed, .paused = {}, .hasNewCompleted = true });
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
