#pragma once

#include "downloaditem.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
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
        // Ended through its cancel handle: a user's pause or cancel, or a newer start under
        // the same id. Callers show nothing for it.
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

// Streams installers into the downloads folder and keeps "downloading_items",
// "completed_items" and "has_new_completed_items" up to date. One per process.
//
// Each transfer writes to a temporary file of its own in the downloads folder and renames it
// over the final name only once the body is complete, so two transfers of the same name, or a
// cancel racing a finish, never corrupt or delete another transfer's file. Registrations are
// per transfer, not per id: a transfer's late failure path can only close, unregister or mark
// what it registered itself.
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

    Q_INVOKABLE void cancelDownload(const QString &id);
    // Keeps nothing: the partial file is deleted and a resume starts from the first byte.
    Q_INVOKABLE void pauseDownload(const QString &id);
    [[nodiscard]] DownloadProgressStream *getProgressStream(const QString &id) const;
    [[nodiscard]] Q_INVOKABLE bool isRunning(const QString &id) const;

    // A server-relative installer address (the catalogue may give "/files/installers/x.exe")
    // made absolute against the service's origin; any other address is returned unchanged.
    [[nodiscard]] Q_INVOKABLE static QString resolveAddress(const QString &address);

    // The documents folder's "downloads", created when missing; empty when the system gives
    // no documents folder.
    Q_INVOKABLE QString getDownloadDirectory() const;
    void dispose();

    [[nodiscard]] int downloadingCount() const;

    // "3.4 MB/s": a rate in bytes per second, one decimal.
    [[nodiscard]] static QString calculateSpeed(double bytesPerSecond);

    // Time-outs of the download client. The send time-out covers connecting and sending the
    // request; the receive time-out is the longest silence allowed once it has been sent.
    void setTimeouts(std::chrono::milliseconds send, std::chrono::milliseconds receive);
    [[nodiscard]] std::chrono::milliseconds sendTimeout() const { return m_sendTimeout; }
    [[nodiscard]] std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }
    // Makes every write of the body take this long per MiB (the benchmark's slow disk).
    void setWriteDelayForTesting(std::chrono::microseconds perMiB) { m_writeDelayPerMiB = perMiB; }

    // Temporary files are named so that leftovers of a killed process can be recognised.
    static inline const QString TempPrefix = QStringLiteral(".velarin-");
    static inline const QString TempSuffix = QStringLiteral(".part");
    // The progress callback runs at this steady cadence, not for every network packet: at
    // loopback speeds packets arrive thousands of times a second, and each call is written
    // through to the store (a durable SQLite commit). Twice a second matches the download
    // manager's refresh, and the rate it reports is measured over the last three seconds.
    static constexpr std::chrono::milliseconds ProgressInterval { 500 };

Q_SIGNALS:
    void changed();

private:
    struct Transfer;
    friend class DownloadTransferJob;

    explicit DownloadService(QObject *parent = nullptr);

    void recoverInterruptedDownloads();
    DownloadResult failTransfer(const std::shared_ptr<Transfer> &transfer, const QString &message, bool cancelled);
    DownloadResult failStart(const QString &id, const QString &message);
    void finishRegistrations(const std::shared_ptr<Transfer> &transfer);
    [[nodiscard]] bool ownsRegistration(const Transfer &transfer) const;
    void onProgress(const std::shared_ptr<Transfer> &transfer, qint64 received, qint64 total, double bytesPerSecond);

    void createDownloadItem(
        const QString &id, const QString &name, const QString &size, const QString &icon, const QString &downloadUrl, const QString &fileName);
    void updateDownloadProgress(const Transfer &transfer, const QString &speed, double progress);
    bool moveToCompleted(const QString &id, const QString &path);
    void markDownloadAsFailed(const QString &id, const QString &message);
    void updateDownloadingCount();

    QNetworkAccessManager *m_client = nullptr;
    QHash<QString, std::shared_ptr<Transfer>> m_cancelTokens;
    QHash<QString, QPointer<DownloadProgressStream>> m_progressControllers;
    // The newest start under each id: only that one may mark the id's entry as failed.
    QHash<QString, quint64> m_latestStart;
    quint64 m_nextSerial = 0;
    std::chrono::milliseconds m_sendTimeout { 30'000 };
    std::chrono::milliseconds m_receiveTimeout { 1'800'000 };
    std::chrono::microseconds m_writeDelayPerMiB { 0 };
    std::unique_ptr<QLockFile> m_lock;
};
