#include "downloadtransferjob.h"

#include "platform.h"

#include <QFile>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// The longest validator sent back in If-Range: real ETags are a few dozen bytes; a server
// that sends kilobytes would have its own header limits trip over the echo.
constexpr qsizetype MaxValidatorLength = 512;
}

void DownloadSpeedLimiter::setRate(double bytesPerSecond)
{
    const double rate = bytesPerSecond > 0.0 ? bytesPerSecond : 0.0;
    if (rate == m_rate) {
        return;
    }
    refill();
    m_rate = rate;
    m_tokens = std::min(m_tokens, m_rate / 4.0);
    m_clock.start();
}

void DownloadSpeedLimiter::refill()
{
    if (!m_clock.isValid()) {
        m_clock.start();
        return;
    }
    const qint64 elapsed = m_clock.nsecsElapsed();
    m_clock.start();
    // A quarter of a second of burst: enough that the refill timer's lateness is never lost,
    // small against the ten seconds over which the limit has to hold.
    const double capacity = std::max(m_rate / 4.0, 64.0 * 1024.0);
    m_tokens = std::min(capacity, m_tokens + m_rate * double(elapsed) / 1e9);
}

qint64 DownloadSpeedLimiter::take(qint64 wanted, const void *reader)
{
    if (m_rate <= 0.0) {
        m_waiting.clear();
        return wanted;
    }
    refill();
    const qint64 now = m_clock.isValid() ? m_clock.msecsSinceReference() : 0;
    // A reader that stopped asking (finished, paused, or its reply has nothing buffered)
    // gives up its turn: the queue must never wait on a transfer that is gone.
    const qint64 patience = 4 * wait().count() + 100;
    std::erase_if(m_waiting, [&](const Waiting &w) {
        return w.reader != reader && now - w.askedAt > patience;
    });
    const auto mine = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting &w) {
        return w.reader == reader;
    });
    // Transfers sharing the bucket drain it the moment it refills: handing out whatever
    // trickled in since the last caller meant reads and writes of a few dozen bytes each,
    // thousands a second, which kept the window from drawing. Whoever asks first after a
    // refill would win every time when the transfers' timers fire in a fixed order, starving
    // the others, so refused readers queue and are served in turn.
    const bool myTurn = m_waiting.empty() || m_waiting.front().reader == reader;
    if (!myTurn || m_tokens < double(std::min(wanted, MinGrant))) {
        if (mine == m_waiting.end()) {
            m_waiting.push_back({ reader, now });
        } else {
            mine->askedAt = now;
        }
        return 0;
    }
    if (mine != m_waiting.end()) {
        m_waiting.erase(mine);
    }
    const qint64 granted = std::min<qint64>(wanted, qint64(m_tokens));
    m_tokens -= double(granted);
    return granted;
}

std::chrono::milliseconds DownloadSpeedLimiter::wait() const
{
    if (m_rate <= 0.0) {
        return 0ms;
    }
    // Wait for about one grant's worth, at least 5 ms, at most 100 ms.
    const double ms = double(MinGrant) * 1000.0 / m_rate;
    return std::chrono::milliseconds(std::clamp<qint64>(qint64(ms), 5, 100));
}

DownloadWriteBehind::DownloadWriteBehind(const QString &path, qint64 from, DurableCallback onDurable, WriteBehindSteps steps)
    : m_written(from)
    , m_woken(from)
    , m_from(from)
    , m_steps(steps)
    , m_onDurable(std::move(onDurable))
{
    QString error;
    m_handle = Platform::openForWriteOut(path, &error);
    if (m_handle == -1) {
        // Without it the file is still written and synced at the end, only all at once.
        return;
    }
    m_thread = std::thread([this] {
        run();
    });
}

DownloadWriteBehind::~DownloadWriteBehind()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    Platform::closeWriteOut(m_handle);
}

void DownloadWriteBehind::advance(qint64 written)
{
    {
        const std::lock_guard lock(m_mutex);
        m_written = std::max(m_written, written);
        // Measured from the last wake, not from the previous call: reads come a few hundred
        // KiB at a time, so no single one ever moves the length by a whole step.
        if (m_written < m_woken + m_steps.step) {
            return;
        }
        m_woken = m_written;
    }
    m_wake.notify_one();
}

void DownloadWriteBehind::run()
{
    // [finished, started) is on its way to the disk; [from, finished) is written out;
    // [from, durable) is synced.
    qint64 started = m_from;
    qint64 finished = m_from;
    qint64 durable = m_from;
    for (;;) {
        qint64 end = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] {
                return m_stop || m_written >= started + m_steps.step;
            });
            if (m_stop) {
                // What is left is the final sync's (or the next resume's) to write.
                return;
            }
            end = m_written;
        }
        Platform::startWriteOut(m_handle, started, end - started);
        // The range before stays in flight one step longer: waiting for the newest bytes at
        // once would leave the disk idle while the next step fills.
        if (started > finished) {
            Platform::finishWriteOut(m_handle, finished, started - finished);
            finished = started;
        }
        started = end;
        if (finished - durable >= m_steps.durable) {
            QString error;
            if (Platform::syncData(m_handle, &error)) {
                durable = finished;
                if (m_onDurable) {
                    m_onDurable(durable);
                }
            }
        }
    }
}

DownloadTransferJob::DownloadTransferJob(QNetworkReply *reply, QFile *file, const Options &options)
    : m_reply(reply)
    , m_file(file)
    , m_options(options)
    , m_offset(options.offset)
{
    m_buffer.resize(256 * 1024);
    m_silence.setSingleShot(true);
    m_silence.start(options.sendTimeout);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        stop(End::Timeout);
    });
    m_throttle.setSingleShot(true);
    connect(&m_throttle, &QTimer::timeout, this, &DownloadTransferJob::onReadyRead);
    connect(reply, &QNetworkReply::requestSent, this, &DownloadTransferJob::heardFromServer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &DownloadTransferJob::heardFromServer);
    connect(reply, &QNetworkReply::redirected, this, &DownloadTransferJob::heardFromServer);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadTransferJob::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &DownloadTransferJob::onFinished);
}

DownloadTransferJob::~DownloadTransferJob() = default;

QByteArray DownloadTransferJob::usableValidator(const QByteArray &etag, const QByteArray &lastModified)
{
    const QByteArray tag = etag.trimmed();
    if (!tag.isEmpty() && !tag.startsWith("W/") && tag.size() <= MaxValidatorLength && tag.startsWith('"') && tag.endsWith('"')) {
        return tag;
    }
    const QByteArray date = lastModified.trimmed();
    if (!date.isEmpty() && date.size() <= 64) {
        return date;
    }
    return {};
}

void DownloadTransferJob::stop(End reason, const QString &detail)
{
    if (m_end != End::Running) {
        return;
    }
    m_end = reason;
    m_detail = detail;
    m_silence.stop();
    m_throttle.stop();
    // A reply that already carries an error (an error status) finishes by itself.
    if (m_reply && !m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError) {
        m_reply->abort();
    } else {
        finish();
    }
}

qint64 DownloadTransferJob::headerLength() const
{
    // After redirects the reply joins the headers of every response ("0, 5000"), so the last
    // value is the one that counts.
    if (!m_reply || !m_reply->hasRawHeader("Content-Length")) {
        return -1;
    }
    bool ok = false;
    const qint64 length = m_reply->rawHeader("Content-Length").split(',').last().trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

double DownloadTransferJob::sampleRate()
{
    if (!m_clock.isValid()) {
        return 0.0;
    }
    const qint64 now = m_clock.elapsed();
    m_samples.push_back({ now, m_received });
    while (m_samples.size() > 2 && now - m_samples.front().first > 3000) {
        m_samples.pop_front();
    }
    const auto &[then, bytes] = m_samples.front();
    const qint64 span = now - then;
    return span < 100 ? 0.0 : double(m_received - bytes) * 1000.0 / double(span);
}

void DownloadTransferJob::heardFromServer()
{
    if (m_end == End::Running) {
        m_silence.start(m_options.receiveTimeout);
    }
}

// Decides, at the first byte of the body, whether this answer may be written and where.
bool DownloadTransferJob::acceptAnswer(int status)
{
    const QByteArray validator = usableValidator(m_reply->rawHeader("ETag"), m_reply->rawHeader("Last-Modified"));
    const qint64 length = headerLength();
    if (status == 206) {
        if (m_options.offset <= 0) {
            stop(End::BadRange, u"服务器返回了未请求的部分内容"_s);
            return false;
        }
        static const QRegularExpression form(u"^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"_s);
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(m_reply->rawHeader("Content-Range").trimmed()));
        if (!match.hasMatch()) {
            stop(End::BadRange, u"服务器返回的数据范围无法识别"_s);
            return false;
        }
        const qint64 first = match.captured(1).toLongLong();
        const qint64 last = match.captured(2).toLongLong();
        const qint64 whole = match.captured(3) == u"*"_s ? -1 : match.captured(3).toLongLong();
        if (first != m_options.offset || last < first || (whole >= 0 && last != whole - 1) || (length >= 0 && length != last - first + 1)) {
            stop(End::BadRange, u"服务器返回的数据范围与请求不符"_s);
            return false;
        }
        // A server may send the current ETag with the range: one that differs from ours
        // means the bytes kept belong to another file.
        if (!validator.isEmpty() && validator.startsWith('"') && m_options.validator.startsWith('"') && validator != m_options.validator) {
            stop(End::StartOver);
            return false;
        }
        m_total = whole >= 0 ? whole : last + 1;
        m_expectedBody = last - first + 1;
        m_validator = m_options.validator;
        return true;
    }
    // A whole answer: whatever was kept is not part of it.
    if (m_offset > 0) {
        if (!m_file->resize(0) || !m_file->seek(0)) {
            stop(End::WriteFailed, m_file->errorString());
            return false;
        }
        m_offset = 0;
    }
    m_total = length;
    m_expectedBody = length;
    m_validator = validator;
    return true;
}

void DownloadTransferJob::onReadyRead()
{
    if (m_end != End::Running || !m_reply) {
        return;
    }
    // Held back by the speed limit: the timer reads on when the bucket allows; every arrival
    // in between would only find it empty again.
    if (m_throttle.isActive()) {
        return;
    }
    if (m_status == 0) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            // A redirect's or an error's body (a 416's included) is never written. The reply
            // finishes by itself (following the redirect, or with its error): aborting a reply that is
            // reporting an error of its own confuses the client.
            heardFromServer();
            m_reply->skip(m_reply->bytesAvailable());
            return;
        }
        if (!acceptAnswer(status)) {
            return;
        }
        m_status = status;
        m_clock.start();
        m_samples.push_back({ 0, 0 });
        Q_EMIT started();
        if (m_end != End::Running) {
            return;
        }
        if (m_options.writeBehind) {
            DownloadWriteBehind::DurableCallback onDurable;
            if (m_options.onDurable) {
                onDurable = [callback = m_options.onDurable, validator = m_validator, total = m_total](qint64 durable) {
                    callback(durable, validator, total);
                };
            }
            m_writeBehind = std::make_unique<DownloadWriteBehind>(m_file->fileName(), m_offset, std::move(onDurable));
        }
    }
    heardFromServer();
    while (m_reply->bytesAvailable() > 0) {
        qint64 wanted = std::min<qint64>(m_reply->bytesAvailable(), m_buffer.size());
        if (m_options.limiter) {
            wanted = m_options.limiter->take(wanted, this);
            if (wanted <= 0) {
                m_throttle.start(m_options.limiter->wait());
                return;
            }
        }
        const qint64 n = m_reply->read(m_buffer.data(), wanted);
        if (n <= 0) {
            break;
        }
        if (m_expectedBody >= 0 && m_received + n > m_expectedBody) {
            stop(End::BadRange, u"服务器发送的数据多于声明的长度"_s);
            return;
        }
        errno = 0;
        if (m_file->write(m_buffer.constData(), n) != n) {
            // The file's own text is often just "Unknown error"; the system's says why.
            stop(End::WriteFailed, errno != 0 ? qt_error_string(errno) : m_file->errorString());
            return;
        }
        m_received += n;
        if (m_writeBehind && m_file->flush()) {
            m_writeBehind->advance(written());
        }
        if (m_options.writeDelayPerMiB.count() > 0) {
            QThread::usleep(static_cast<unsigned long>(m_options.writeDelayPerMiB.count() * n / (1024 * 1024)));
        }
    }
    // The reply's finish may have come while we were holding back.
    if (m_reply->isFinished() && m_reply->bytesAvailable() == 0) {
        onFinished();
    }
}

void DownloadTransferJob::onFinished()
{
    if (m_end == End::Running && m_reply->bytesAvailable() > 0) {
        onReadyRead();
        // Still throttled: the rest is read when the bucket allows, and this runs again.
        if (m_end == End::Running && m_reply->bytesAvailable() > 0) {
            return;
        }
    }
    if (m_end == End::Running) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError) {
            m_detail = m_reply->errorString();
            m_end = End::ClientError;
        } else if (status == 416) {
            m_end = End::StartOver;
        } else if (status != 0 && (status < 200 || status > 299)) {
            m_status = status;
            m_end = End::BadStatus;
        } else if (error == QNetworkReply::NoError) {
            if (m_status == 0) {
                // A body of no bytes never reached onReadyRead: judge the answer now.
                if (!acceptAnswer(status)) {
                    finish();
                    return;
                }
                m_status = status;
            }
            const bool complete = m_expectedBody >= 0 ? m_received == m_expectedBody : true;
            m_end = complete && (m_total < 0 || written() == m_total) ? End::Success : End::Incomplete;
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
void DownloadTransferJob::finish()
{
    if (m_done) {
        return;
    }
    m_done = true;
    m_silence.stop();
    m_throttle.stop();
    // Its worker touches the file and its record: it ends before the transfer's end path
    // closes, records or renames them.
    m_writeBehind.reset();
    QMetaObject::invokeMethod(this, &DownloadTransferJob::done, Qt::QueuedConnection);
}
