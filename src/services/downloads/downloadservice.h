#pragma once

#include "downloaditem.h"
#include "downloadlists.h"
#include "downloadtransferjob.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <deque>
#include <memory>

class QLockFile;
class QNetworkAccessManager;

// How a transfer ended. The failure message is the user-facing text ("下载文件不存在");
// errorText() is the form the callers show after "下载失败: " or "恢复下载失败: ".
struct DownloadResult
{
    enum class Outcome {
        Completed,
        Failed,
        // Ended through its cancel handle: a user's pause or cancel, a newer start under the
        // same id, or the program quitting. Callers show nothing for it.
        Cancelled,
    };

    Outcome outcome = Outcome::Failed;
    QString message;
    QString filePath;

    [[nodiscard]] bool ok() const { return outcome == Outcome::Completed; }
    [[nodiscard]] bool cancelled() const { return outcome == Outcome::Cancelled; }
    [[nodiscard]] QString errorText() const { return QStringLiteral("Exception: ") + message; }
};

// The broadcast stream of one transfer's DownloadProgress events. Events published while
// nobody listens are lost; closed() says the transfer has ended, however it ended.
class DownloadProgressStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool isClosed() const { return m_closed; }
    void publish();
    void close();

Q_SIGNALS:
    void progressed(const DownloadProgress &event);
    void closed();

private:
    bool m_closed = false;
};

// Every rule of the downloads: the transfers, the queue, and the stored lists with their
// moves. Screens ask it and redraw on changed(). One per process.
//
// A transfer writes to a partial file named after its entry (".velarin-<id>.part") next to a
// small record of the server's validator, so that a paused, interrupted or crashed transfer
// resumes with a Range request for the rest. The final name is only ever replaced by a
// complete, synced file. Registrations are per transfer, not per id: a transfer's late
// failure path can only close, unregister or mark what it registered itself.
//
// At most "max_concurrent_downloads" transfers run; later starts wait in the list of
// downloads in progress with the speed text "等待中". All running transfers share one speed
// limit ("download_speed_limit"). Their progress is written once per tick for all of them, as
// a relaxed commit: progress may be lost in a crash, which list an entry is in never is.
class DownloadService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the process-wide instance is handed out by VelarinApp")
    Q_PROPERTY(int downloadingCount READ downloadingCount NOTIFY changed)

public:
    static DownloadService *instance();
    // Disposes of the process-wide instance; the next instance() is a fresh first use.
    static void resetInstanceForTesting();
    ~DownloadService() override;

    // Completes when the file is saved and the entry is on the finished list; otherwise
    // with the failure (or cancellation) and its message.
    QCoro::Task<DownloadResult> startDownload(QString id, QString name, QString size, QString icon, QString downloadUrl, QString fileName);
    // The same start for callers that follow the transfer through the stored lists only.
    Q_INVOKABLE void start(
        const QString &id, const QString &name, const QString &size, const QString &icon, const QString &downloadUrl, const QString &fileName);

    // Stops the transfer registered under id and deletes its partial file; its entry is
    // marked failed with "下载已取消" unless it has been moved meanwhile.
    Q_INVOKABLE void cancelDownload(const QString &id);
    // The user's pause: the transfer stops, its partial file is kept for the resume, and the
    // entry moves to the paused list in one write. False when no entry in progress has the id.
    Q_INVOKABLE bool pauseDownload(const QString &id);
    // The user's cancel of an entry in progress or paused: the transfer stops, the partial
    // file goes, and the entry leaves both lists in one write.
    bool cancel(const QString &id);

    enum class ResumeCheck {
        Ready,
        NotPaused,
        // The entry has no address or file name (it failed before it was paused).
        MissingInfo,
    };
    [[nodiscard]] ResumeCheck canResume(const QString &id) const;
    // Moves the paused entry back to the list in progress (one write) and runs its transfer
    // from where it stopped; a failure puts it back on the paused list (one write).
    QCoro::Task<DownloadResult> resumeDownload(QString id);

    // Every entry in progress to the paused list, in one write; running transfers stop and
    // keep their partial files. The number of entries moved.
    int pauseAll();
    // Every paused entry that has its address back to the list in progress, in one write,
    // and their transfers started. The number of entries left paused for want of an address.
    int resumeAll();

    enum class RemoveResult {
        Removed,
        // The record is gone but its file lies outside the downloads folder and was kept.
        FileKept,
        NotFound,
    };
    // Deletes a finished entry and its file (only a file directly in the downloads folder).
    RemoveResult removeCompleted(const QString &id);
    // Removes these finished records; their files stay.
    void clearCompleted(const QStringList &ids);
    void markCompletedSeen();

    // Deletes partial files that belong to no listed entry; the bytes freed.
    qint64 cleanCache();

    [[nodiscard]] QList<DownloadItem> downloadingItems() const;
    // As downloadingItems, but nothing when the stored list cannot be read, so that a reader
    // can keep what it shows instead of taking an unreadable list for an empty one.
    [[nodiscard]] std::optional<QList<DownloadItem>> readDownloadingItems() const;
    // Writes "[]" under each list key when no list holds an entry; this also replaces a list
    // that could not be read.
    void storeEmptyListsIfNone();
    [[nodiscard]] QList<DownloadItem> completedItems() const;
    [[nodiscard]] QList<DownloadItem> pausedItems() const;
    [[nodiscard]] bool hasNewCompleted() const;

    [[nodiscard]] DownloadProgressStream *getProgressStream(const QString &id) const;
    [[nodiscard]] Q_INVOKABLE bool isRunning(const QString &id) const;
    // Registered and waiting for a free place in the queue.
    [[nodiscard]] bool isWaiting(const QString &id) const;
    [[nodiscard]] int activeTransfers() const { return static_cast<int>(m_active.size()); }

    // A server-relative installer address (the catalogue may give "/files/installers/x.exe")
    // made absolute against the service's origin; any other address is returned unchanged.
    [[nodiscard]] Q_INVOKABLE static QString resolveAddress(const QString &address);

    // The documents folder's "downloads", created when missing; empty when the system gives
    // no documents folder.
    Q_INVOKABLE QString getDownloadDirectory() const;
    // Ends every transfer now, as at quit: entries in progress become paused with their
    // address, partial files are kept for the resume.
    void dispose();

    [[nodiscard]] int downloadingCount() const;

    // "3.4 MB/s": a rate in bytes per second, one decimal.
    [[nodiscard]] static QString calculateSpeed(double bytesPerSecond);
    // The partial file of an entry (in the downloads folder) and the record of its validator.
    [[nodiscard]] static QString partialFileName(const QString &id);
    [[nodiscard]] static QString partialRecordName(const QString &id);

    // Time-outs of the download client. The send time-out covers connecting and sending the
    // request; the receive time-out is the longest silence allowed once it has been sent.
    void setTimeouts(std::chrono::milliseconds send, std::chrono::milliseconds receive);
    [[nodiscard]] std::chrono::milliseconds sendTimeout() const { return m_sendTimeout; }
    [[nodiscard]] std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }
    // Makes every write of the body take this long per MiB (the benchmark's slow disk).
    void setWriteDelayForTesting(std::chrono::microseconds perMiB) { m_writeDelayPerMiB = perMiB; }

    static inline const QString TempPrefix = QStringLiteral(".velarin-");
    static inline const QString TempSuffix = QStringLiteral(".part");
    static inline const QString RecordSuffix = QStringLiteral(".meta");
    static inline const QString WaitingText = QStringLiteral("等待中");
    // Progress of every running transfer is written at this steady cadence, in one commit:
    // at loopback speeds packets arrive thousands of times a second. Twice a second matches
    // what the eye needs; the rate shown is measured over the last three seconds.
    static constexpr std::chrono::milliseconds ProgressInterval { 500 };

Q_SIGNALS:
    // The lists changed (an entry created, moved, removed, failed), or a transfer's state.
    void changed();
    // New progress figures were written.
    void progressChanged();

private:
    struct Transfer;

    explicit DownloadService(QObject *parent = nullptr);

    void recoverInterruptedDownloads();
    QCoro::Task<DownloadResult> runTransfer(std::shared_ptr<Transfer> transfer, QString downloadUrl, QString fileName);
    QCoro::Task<DownloadResult> runResumed(DownloadItem before);
    DownloadResult failTransfer(const std::shared_ptr<Transfer> &transfer, const QString &message, bool cancelled);
    DownloadResult failStart(const QString &id, const QString &message);
    void finishRegistrations(const std::shared_ptr<Transfer> &transfer);
    [[nodiscard]] bool ownsRegistration(const Transfer &transfer) const;
    // Ends a transfer for one of the user's (or the program's) reasons.
    enum class StopReason {
        Pause,
        Cancel,
        Supersede,
        Quit,
    };
    void stopTransfer(const QString &id, StopReason reason);
    // Keeps what was written of a stopped transfer: the file closed and its size recorded.
    void keepPartial(Transfer &transfer);
    void deletePartial(const QString &id);
    void schedule();
    [[nodiscard]] static qint64 concurrencyLimit();
    // Transfers holding a place: those giving theirs back after a lowered limit do not count.
    [[nodiscard]] qint64 placesTaken() const;
    void onTick();
    void applySettings();
    void onQuit();
    void notifyEnded(const QString &name, bool ok, const QString &message);

    void createDownloadItem(
        const QString &id, const QString &name, const QString &size, const QString &icon, const QString &downloadUrl, const QString &fileName);
    void setWaitingText(const Transfer &transfer);
    bool moveToCompleted(const QString &id, const QString &path);
    void markDownloadAsFailed(const QString &id, const QString &message);
    void updateDownloadingCount();

    QNetworkAccessManager *m_client = nullptr;
    QHash<QString, std::shared_ptr<Transfer>> m_cancelTokens;
    QHash<QString, QPointer<DownloadProgressStream>> m_progressControllers;
    // The newest start under each id: only that one may mark the id's entry as failed.
    QHash<QString, quint64> m_latestStart;
    // Transfers holding a place in the queue, and those waiting for one, in order.
    QList<std::shared_ptr<Transfer>> m_active;
    std::deque<std::shared_ptr<Transfer>> m_waiting;
    DownloadSpeedLimiter m_limiter;
    QTimer m_ticker;
    quint64 m_nextSerial = 0;
    bool m_quitting = false;
    std::chrono::milliseconds m_sendTimeout { 30'000 };
    std::chrono::milliseconds m_receiveTimeout { 1'800'000 };
    std::chrono::microseconds m_writeDelayPerMiB { 0 };
    std::unique_ptr<QLockFile> m_lock;
};
