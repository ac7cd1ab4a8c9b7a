#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class QNetworkReply;

// The speed limit shared by every running transfer: a token bucket refilled at the limit's
// rate. A transfer reads from its reply only what the bucket allows; what it does not read
// stays in the reply's bounded buffer and then in the socket, so the server is slowed down
// instead of the program's memory growing.
class DownloadSpeedLimiter
{
public:
    // Bytes per second; 0 or less is no limit.
    void setRate(double bytesPerSecond);
    [[nodiscard]] double rate() const { return m_rate; }
    // How many of `wanted` bytes `reader` may read now: none until a useful amount has built
    // up, and none while another reader that was refused earlier is still waiting its turn.
    [[nodiscard]] qint64 take(qint64 wanted, const void *reader);
    // The least a transfer is given at a time (less only when it wants less).
    static constexpr qint64 MinGrant = 16 * 1024;
    // How long until a useful amount may be read again.
    [[nodiscard]] std::chrono::milliseconds wait() const;

private:
    void refill();

    double m_rate = 0.0;
    double m_tokens = 0.0;
    QElapsedTimer m_clock;
    // Readers refused for want of tokens, first refused first, each with when it last asked.
    struct Waiting
    {
        const void *reader;
        qint64 askedAt;
    };
    std::deque<Waiting> m_waiting;
};

struct WriteBehindSteps
{
    // Bytes sent on their way at a time.
    qint64 step = 8 * 1024 * 1024;
    // Bytes between two data syncs.
    qint64 durable = 32 * 1024 * 1024;
};

// Writes a transfer's file out to the disk while it arrives, on a thread of its own, so that
// the sync before the file gets its name has almost nothing left to do. Every few MiB the
// newest bytes are sent on their way and the range before them is waited for (and dropped
// from the page cache); every few dozen MiB a data sync makes a length durable, which is the
// only length a resume after a power cut may trust.
class DownloadWriteBehind
{
public:
    // Called on the worker thread with a length of the file known to be on the disk.
    using DurableCallback = std::function<void(qint64 durable)>;

    // `from`: bytes of the file already on the disk (a resumed transfer's kept part).
    DownloadWriteBehind(const QString &path, qint64 from, DurableCallback onDurable, WriteBehindSteps steps = {});
    ~DownloadWriteBehind();
    DownloadWriteBehind(const DownloadWriteBehind &) = delete;
    DownloadWriteBehind &operator=(const DownloadWriteBehind &) = delete;

    // The file's bytes up to `written` have been handed to the system (flushed).
    void advance(qint64 written);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    // m_written when the worker was last woken.
    qint64 m_woken = 0;
    bool m_stop = false;
    qintptr m_handle = -1;
    qint64 m_from = 0;
    WriteBehindSteps m_steps;
    DurableCallback m_onDurable;
    std::thread m_thread;
};

// Streams one response body into the partial file and reports how it ended. A resumed
// transfer asked for the bytes after `offset`: a 206 answer whose range starts there appends,
// a 200 answer (ranges ignored, or the file changed since) starts the file over, anything
// else that does not fit the request ends the transfer rather than risk a corrupt file.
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
        // The range cannot be served (416) or the validator no longer matches: the transfer
        // starts again from the first byte.
        StartOver,
        // An answer that does not fit the request (a range we did not ask for, a length that
        // contradicts its range).
        BadRange,
    };

    struct Options
    {
        qint64 offset = 0;
        // The validator sent in If-Range, or empty when the whole file is asked for.
        QByteArray validator;
        std::chrono::milliseconds sendTimeout { 30'000 };
        std::chrono::milliseconds receiveTimeout { 1'800'000 };
        std::chrono::microseconds writeDelayPerMiB { 0 };
        DownloadSpeedLimiter *limiter = nullptr;
        // Writes the file out while it arrives; the callback (on a worker thread) hears each
        // length made durable, with the answer's validator and total.
        bool writeBehind = false;
        std::function<void(qint64 durable, const QByteArray &validator, qint64 total)> onDurable;
    };

    DownloadTransferJob(QNetworkReply *reply, QFile *file, const Options &options);
    ~DownloadTransferJob() override;

    [[nodiscard]] End end() const { return m_end; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QString detail() const { return m_detail; }
    // Bytes of the file that are on disk: the kept part plus what this answer added.
    [[nodiscard]] qint64 written() const { return m_offset + m_received; }
    // Bytes this answer carried (what went over the wire for the body).
    [[nodiscard]] qint64 received() const { return m_received; }
    // The whole file's size as the server states it, or -1.
    [[nodiscard]] qint64 total() const { return m_total; }
    // The answer's validator: a strong ETag, else Last-Modified; empty when it gave neither
    // (or one too long to send back).
    [[nodiscard]] QByteArray validator() const { return m_validator; }
    // Bytes per second over the last few seconds; call once per progress report.
    [[nodiscard]] double sampleRate();

    // Ends the transfer for a reason of our own (cancel, time-out, bad answer, disk error).
    void stop(End reason, const QString &detail = {});

    // The validator a resumed request may send back: a strong ETag or a Last-Modified date of
    // sane length. A weak ETag cannot be used for ranges; a huge one is not worth a header.
    [[nodiscard]] static QByteArray usableValidator(const QByteArray &etag, const QByteArray &lastModified);

Q_SIGNALS:
    // The body has begun and the answer was accepted: total() and validator() are known.
    void started();
    void done();

private:
    [[nodiscard]] qint64 headerLength() const;
    bool acceptAnswer(int status);
    void heardFromServer();
    void onReadyRead();
    void onFinished();
    void finish();

    QPointer<QNetworkReply> m_reply;
    QFile *m_file;
    Options m_options;
    QByteArray m_buffer;
    QTimer m_silence;
    QTimer m_throttle;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;
    qint64 m_offset = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_expectedBody = -1;
    QByteArray m_validator;
    int m_status = 0;
    QString m_detail;
    End m_end = End::Running;
    bool m_done = false;
    std::unique_ptr<DownloadWriteBehind> m_writeBehind;
};
