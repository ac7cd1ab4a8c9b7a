// Installer downloads through DownloadService, next to three baselines writing the same bytes
// to the same disk in the same run: curl (then a sync of its file), a bare QNetworkAccessManager
// loop that only writes what it reads (the toolkit's floor), and dd with conv=fdatasync (the
// disk's own durable write speed), and the same two clients writing nothing (curl -o /dev/null, the
// bare loop into /dev/null: what the source and the loopback deliver at all). Sources: the local service and nginx (Debian's
// nginx-light, started here on loopback with a generated configuration). Also the peak memory
// of the service for 100 MiB, 1 GiB and 1 GiB onto a slow writer, and ten simultaneous
// downloads. It prints figures and never fails on one.
//
//   bench_download [--mib 1024] [--runs 3] [--no-nginx] [--frame-seconds 5] [--transfers 20]
//
// The frame rows (the download manager with 20 transfers running, next to the same page with
// none) need a display: run it under xvfb-run, or those rows are skipped with a note.
//
// Needs the Debian packages curl and nginx-light (without nginx its rows are skipped). Each
// throughput figure is the median of --runs interleaved rounds: on a shared machine one run is
// mostly noise. The service writes its file out (fsync) before renaming it; the baselines'
// figures are shown without and with an fsync of their file afterwards.
//
// Each measured download runs in a child process of its own, so its peak memory (VmHWM) is its
// own.
#include "appsettings.h"
#include "downloaditem.h"
#include "downloadservice.h"
#include "localservice.h"
#include "navigation.h"
#include "preferencestore.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
constexpr qint64 MiB = 1024 * 1024;

qint64 peakMemoryKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// One line the parent reads: elapsed milliseconds, bytes on disk, peak memory, success.
void report(qint64 ms, qint64 bytes, bool ok, const QString &note = {})
{
    std::printf("RESULT %lld %lld %lld %d %s\n", static_cast<long long>(ms), static_cast<long long>(bytes), static_cast<long long>(peakMemoryKiB()), ok ? 1 : 0,
        qPrintable(note));
    std::fflush(stdout);
}

// Child: one download through DownloadService into LUMORA_DOWNLOADS_DIR.
int childService(const QString &url, qint64 writeDelayUs)
{
    DownloadService *service = DownloadService::instance();
    service->setWriteDelayForTesting(std::chrono::microseconds(writeDelayUs));
    QElapsedTimer clock;
    clock.start();
    const DownloadResult result = QCoro::waitFor(service->startDownload(u"1"_s, u"bench"_s, u"1 GB"_s, {}, url, u"bench_1.0.exe"_s));
    const qint64 ms = clock.elapsed();
    const qint64 bytes = QFileInfo(result.filePath).size();
    const bool listed = DownloadLists::readOrEmpty(DownloadLists::Completed).size() == 1;
    report(ms, bytes, result.ok() && listed, result.message);
    return 0;
}

// Child: a download paused once half the file is on disk, then resumed. The bytes of the
// resumed request are read from the service's request log by the parent.
int childResume(const QString &url, qint64 size)
{
    DownloadService *service = DownloadService::instance();
    auto first = service->startDownload(u"r"_s, u"resume"_s, u"1 GB"_s, {}, url, u"resume.exe"_s);
    const QString partial = QDir(AppSettings::downloadsDir()).filePath(DownloadService::partialFileName(u"r"_s));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, service, [&] {
        if (QFileInfo(partial).size() >= size / 2) {
            watch.stop();
            service->pauseDownload(u"r"_s);
        }
    });
    watch.start(1);
    QCoro::waitFor(std::move(first));
    const qint64 kept = QFileInfo(partial).size();
    QElapsedTimer clock;
    clock.start();
    const DownloadResult result = QCoro::waitFor(service->resumeDownload(u"r"_s));
    report(clock.elapsed(), QFileInfo(result.filePath).size(), result.ok(), QString::number(kept));
    return 0;
}

// Child: one large download under a speed limit for ten seconds; the bytes on disk then.
int childLimit(const QString &url, double megabytesPerSecond)
{
    PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, megabytesPerSecond);
    DownloadService *service = DownloadService::instance();
    auto task = service->startDownload(u"l"_s, u"limit"_s, u"1 GB"_s, {}, url, u"limit.exe"_s);
    const QString partial = QDir(AppSettings::downloadsDir()).filePath(DownloadService::partialFileName(u"l"_s));
    // The clock starts with the first byte, as the limit's average is over the transfer.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(partial).size() == 0 && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QElapsedTimer clock;
    clock.start();
    const qint64 start = QFileInfo(partial).size();
    QEventLoop loop;
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 bytes = QFileInfo(partial).size() - start;
    const qint64 ms = clock.elapsed();
    service->pauseDownload(u"l"_s);
    QCoro::waitFor(std::move(task));
    report(ms, bytes, true);
    return 0;
}

QString fetchText(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return QString::fromUtf8(reply->readAll());
}

// Child: the toolkit's floor. It reads what arrives and writes it, nothing else.
int childBare(const QString &url, const QString &out, bool bounded, qint64 writeDelayUs)
{
    QNetworkAccessManager nam;
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        report(0, 0, false, u"cannot write"_s);
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    QNetworkRequest request { QUrl(url) };
    QNetworkReply *reply = nam.get(request);
    if (bounded) {
        reply->setReadBufferSize(1 << 20);
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            file.write(buffer.constData(), n);
            if (writeDelayUs > 0) {
                QThread::usleep(static_cast<unsigned long>(writeDelayUs * n / MiB));
            }
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        reply->readAll();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    file.close();
    report(clock.elapsed(), QFileInfo(out).size(), reply->error() == QNetworkReply::NoError);
    return 0;
}

// Child: ten transfers at once; all must end on the finished list with their whole files.
int childTen(const QString &origin, qint64 size)
{
    DownloadService *service = DownloadService::instance();
    std::vector<QCoro::Task<DownloadResult>> tasks;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(service->startDownload(
            QString::number(i), u"game %1"_s.arg(i), u"50 MB"_s, {}, origin + u"/files/installers/g%1.exe?size=%2"_s.arg(i).arg(size), u"g%1.exe"_s.arg(i)));
    }
    int ok = 0;
    qint64 bytes = 0;
    for (auto &task : tasks) {
        const DownloadResult result = QCoro::waitFor(std::move(task));
        ok += result.ok() && QFileInfo(result.filePath).size() == size ? 1 : 0;
        bytes += QFileInfo(result.filePath).size();
    }
    const qint64 finished = DownloadLists::readOrEmpty(DownloadLists::Completed).size();
    const qint64 left = DownloadLists::readOrEmpty(DownloadLists::Downloading).size();
    report(clock.elapsed(), bytes, ok == 10 && finished == 10 && left == 0, u"files=%1 finished=%2 downloading=%3"_s.arg(ok).arg(finished).arg(left));
    return 0;
}

// Child: the download manager page in its window, drawing continuously for `seconds`, with
// `transfers` downloads running (held at a speed that keeps them running); the frames over
// 16 ms. Progress is written and the page redrawn as in the program.
int childFrames(int argc, char *argv[], const QString &origin, int transfers, int seconds)
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();
    AppSettings::setApiBaseForTesting(origin + u"/api/v1"_s);
    PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 10);
    // Shared by all: about 1 MB/s each, so none finishes during the measurement.
    PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, std::max(1, transfers) * 1.0);
    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"DownloadManagerPage"_s) } });
    if (!window) {
        report(0, 0, false, u"the window did not load"_s);
        return 0;
    }
    window->resize(1600, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        report(0, 0, false, u"the window was not shown"_s);
        return 0;
    }
    DownloadService *service = DownloadService::instance();
    for (int i = 0; i < transfers; ++i) {
        service->start(QString::number(i), u"游戏 %1"_s.arg(i), u"1 GB"_s, {}, origin + u"/files/installers/f%1.exe?size=%2"_s.arg(i).arg(1024 * MiB),
            u"f%1.exe"_s.arg(i));
    }
    QTest::qWait(1500); // every transfer has started and the page has settled
    std::vector<double> frames;
    QElapsedTimer clock;
    double last = -1;
    const QMetaObject::Connection drawing = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (last >= 0) {
            frames.push_back(now - last);
        }
        last = now;
        window->update();
    });
    clock.start();
    window->update();
    QTest::qWait(seconds * 1000);
    QObject::disconnect(drawing);
    const long slow = std::count_if(frames.begin(), frames.end(), [](double ms) {
        return ms > 16.0;
    });
    std::sort(frames.begin(), frames.end());
    const double medianMs = frames.empty() ? 0.0 : frames[frames.size() / 2];
    const double worstMs = frames.empty() ? 0.0 : frames.back();
    const int running = service->activeTransfers();
    service->pauseAll();
    report(qint64(frames.size()), slow, true, u"%1 %2 %3"_s.arg(medianMs, 0, 'f', 1).arg(worstMs, 0, 'f', 1).arg(running));
    return 0;
}

struct Result
{
    qint64 ms = 0;
    qint64 syncMs = 0; // a baseline's file written out to the disk afterwards (fsync)
    qint64 bytes = 0;
    qint64 peakKiB = -1;
    bool ok = false;
    QString note;
};

Result runChild(const QStringList &args, const QString &stateDir, const QString &downloadsDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMORA_STATE_DIR"_s, stateDir);
    env.insert(u"LUMORA_DOWNLOADS_DIR"_s, downloadsDir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    Result result;
    bool reported = false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT ")) {
            const QList<QByteArray> parts = line.mid(7).split(' ');
            result.ms = parts.value(0).toLongLong();
            result.bytes = parts.value(1).toLongLong();
            result.peakKiB = parts.value(2).toLongLong();
            result.ok = parts.value(3) == "1";
            result.note = QString::fromUtf8(parts.mid(4).join(' '));
            reported = true;
        }
    }
    // A child that died or said nothing would otherwise leave an empty row: its own words
    // and how it ended are the only clue to why.
    const QByteArray errors = child.readAllStandardError().trimmed();
    const bool crashed = child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
    if (!reported || crashed || !result.ok) {
        std::printf("  child %s: %s, exit %s%s\n", qPrintable(args.mid(0, 2).join(u' ')),
            child.error() == QProcess::FailedToStart ? "failed to start"
                : reported                           ? "reported"
                                                     : "reported nothing",
            child.exitStatus() == QProcess::CrashExit ? "by a crash" : qPrintable(QString::number(child.exitCode())),
            errors.isEmpty() ? "" : qPrintable(u"; its errors:\n    "_s + QString::fromLocal8Bit(errors.right(4000)).replace(u'\n', u"\n    "_s)));
        result.ok = false;
        std::fflush(stdout);
    }
    return result;
}

// The service writes its file out to the disk before giving it its name; the baselines do not.
// Timing an fsync of a baseline's file right after it ends gives the same amount of work.
qint64 fsyncMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    ::fsync(file.handle());
    return clock.elapsed();
}

Result runCurl(const QString &url, const QString &out)
{
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(u"curl"_s, { u"-s"_s, u"-f"_s, u"-o"_s, out, url });
    curl.waitForFinished(-1);
    Result result;
    result.ms = clock.elapsed();
    result.bytes = QFileInfo(out).size();
    result.ok = curl.error() != QProcess::FailedToStart && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    if (!result.ok) {
        result.note = curl.error() == QProcess::FailedToStart ? u"curl not installed (Debian package curl)"_s : u"curl exit %1"_s.arg(curl.exitCode());
    }
    return result;
}

// The disk's own durable write speed: the same number of bytes to the same folder, synced
// before dd ends.
Result runDd(const QString &out, qint64 size)
{
    QProcess dd;
    QElapsedTimer clock;
    clock.start();
    dd.start(u"dd"_s, { u"if=/dev/zero"_s, u"of="_s + out, u"bs=1M"_s, u"count=%1"_s.arg(size / MiB), u"conv=fdatasync"_s, u"status=none"_s });
    dd.waitForFinished(-1);
    Result result;
    result.ms = clock.elapsed();
    result.bytes = QFileInfo(out).size();
    result.ok = dd.error() != QProcess::FailedToStart && dd.exitStatus() == QProcess::NormalExit && dd.exitCode() == 0;
    if (!result.ok) {
        result.note = QString::fromLocal8Bit(dd.readAllStandardError()).trimmed();
    }
    return result;
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / MiB / (double(ms) / 1000.0) : 0.0;
}

double mbPerSecond(const Result &r)
{
    return mbPerSecond(r.bytes, r.ms);
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// Each measurement starts with the previous one's files gone and written back, so that no
// run pays for the disk work of the one before it.
void clearFolder(const QString &dir)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    ::sync();
}

// One source: the service and both baselines on the same URL and disk, `runs` rounds. The
// order rotates from round to round so that none of the three always runs first (with a cold
// page cache) or last; the medians are compared.
void compare(const char *source, const QString &url, qint64 size, const QString &work, int runs)
{
    const QString state = work + u"/state"_s;
    const QString downloads = work + u"/downloads"_s;
    std::printf("%s, %s, %d rounds\n", source, qPrintable(url), runs);
    enum Kind { Curl, Bare, Service, Dd, CurlNull, BareNull, Kinds };
    const char *names[Kinds]
        = { "curl -o", "bare QNetworkAccessManager loop", "DownloadService", "dd conv=fdatasync", "curl -o /dev/null", "bare loop into /dev/null" };
    std::vector<double> speed[Kinds];
    std::vector<double> synced[Kinds]; // baselines including their fsync
    std::vector<double> peak;
    bool allOk = true;
    for (int round = 0; round < runs; ++round) {
        for (int step = 0; step < Kinds; ++step) {
            const Kind kind = Kind((round + step) % Kinds);
            clearFolder(state);
            clearFolder(downloads);
            Result r;
            if (kind == Dd) {
                r = runDd(downloads + u"/dd.bin"_s, size);
            } else if (kind == Curl) {
                r = runCurl(url, downloads + u"/curl.bin"_s);
            } else if (kind == CurlNull) {
                r = runCurl(url, u"/dev/null"_s);
                r.bytes = size;
            } else if (kind == BareNull) {
                r = runChild({ u"--child"_s, u"bare"_s, u"--url"_s, url, u"--out"_s, u"/dev/null"_s }, state, downloads);
                r.bytes = size;
            } else if (kind == Bare) {
                r = runChild({ u"--child"_s, u"bare"_s, u"--url"_s, url, u"--out"_s, downloads + u"/bare.bin"_s }, state, downloads);
            } else {
                r = runChild({ u"--child"_s, u"service"_s, u"--url"_s, url }, state, downloads);
                peak.push_back(double(r.peakKiB) / 1024.0);
            }
            if ((kind == Curl || kind == Bare) && r.ok) {
                r.syncMs = fsyncMs(downloads + (kind == Curl ? u"/curl.bin"_s : u"/bare.bin"_s));
            }
            allOk = allOk && r.ok;
            speed[kind].push_back(mbPerSecond(r));
            synced[kind].push_back(mbPerSecond(r.bytes, r.ms + r.syncMs));
            std::printf("  round %d  %-34s %7.0f MiB/s  %6lld ms", round + 1, names[kind], mbPerSecond(r), static_cast<long long>(r.ms));
            if (kind == Curl || kind == Bare) {
                std::printf(" (+%lld ms fsync: %.0f MiB/s)", static_cast<long long>(r.syncMs), mbPerSecond(r.bytes, r.ms + r.syncMs));
            }
            std::printf("  %s%s\n", r.ok ? "ok" : "FAILED ", r.ok ? "" : qPrintable(r.note));
            std::fflush(stdout);
        }
    }
    const double service = median(speed[Service]);
    const double curl = median(speed[Curl]);
    const double bare = median(speed[Bare]);
    const double curlSynced = median(synced[Curl]);
    const double bareSynced = median(synced[Bare]);
    const double dd = median(speed[Dd]);
    // What the source and the loopback deliver to a client that writes nothing: no download
    // that also writes the bytes can be faster than this or than dd.
    const double network = std::max(median(speed[CurlNull]), median(speed[BareNull]));
    std::printf("  medians: DownloadService %.0f MiB/s (fsync included), curl %.0f (%.0f with fsync), bare loop %.0f (%.0f with fsync), dd %.0f MiB/s\n",
        service, curl, curlSynced, bare, bareSynced, dd);
    std::printf(
        "  DownloadService / curl with fsync %.2f (target >= 1.30), / curl without %.2f\n", service / std::max(1.0, curlSynced), service / std::max(1.0, curl));
    std::printf("  DownloadService / dd conv=fdatasync %.2f (target >= 0.70); curl -o without fsync / dd %.2f\n", service / std::max(1.0, dd),
        curl / std::max(1.0, dd));
    std::printf("  network alone (nothing written; curl -o /dev/null %.0f, bare loop %.0f MiB/s): DownloadService / it %.2f, dd / it %.2f\n",
        median(speed[CurlNull]), median(speed[BareNull]), service / std::max(1.0, network), dd / std::max(1.0, network));
    std::printf("  DownloadService / bare loop %.2f (target >= 0.90), / bare loop with fsync %.2f\n", service / std::max(1.0, bare),
        service / std::max(1.0, bareSynced));
    std::printf("  service peak memory, median %.1f MiB%s\n\n", median(peak), allOk ? "" : "; SOME RUNS FAILED");
    std::fflush(stdout);
    clearFolder(downloads);
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// nginx serving one generated file of `size` bytes from a temporary folder on loopback.
class Nginx
{
public:
    Nginx(const QString &dir, qint64 size)
        : m_dir(dir)
    {
        const QString binary = QStandardPaths::findExecutable(u"nginx"_s, { u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/usr/bin"_s });
        if (binary.isEmpty()) {
            std::printf("nginx: not installed (Debian package nginx-light); skipped\n\n");
            return;
        }
        QDir().mkpath(dir + u"/www"_s);
        QDir().mkpath(dir + u"/temp"_s);
        QFile body(dir + u"/www/installer.exe"_s);
        if (!body.open(QIODevice::WriteOnly)) {
            return;
        }
        QByteArray chunk(MiB, Qt::Uninitialized);
        for (qint64 i = 0; i < chunk.size(); ++i) {
            chunk[i] = char((i * 131 + 7) & 0xFF);
        }
        for (qint64 written = 0; written < size; written += chunk.size()) {
            body.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
        }
        body.close();

        m_port = freePort();
        const QString temp = dir + u"/temp"_s;
        QFile conf(dir + u"/nginx.conf"_s);
        conf.open(QIODevice::WriteOnly);
        conf.write(u"daemon off;\nmaster_process off;\nworker_processes 1;\nuser root;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                   "events { worker_connections 64; }\n"
                   "http {\n  access_log off;\n  sendfile on;\n  client_body_temp_path %2;\n  proxy_temp_path %2;\n  fastcgi_temp_path %2;\n"
                   "  uwsgi_temp_path %2;\n  scgi_temp_path %2;\n  types { application/octet-stream exe; }\n"
                   "  server { listen 127.0.0.1:%3; root %1/www; }\n}\n"_s.arg(dir, temp)
                       .arg(m_port)
                       .toUtf8());
        conf.close();
        m_process.start(binary, { u"-p"_s, dir, u"-c"_s, dir + u"/nginx.conf"_s });
        m_process.waitForStarted();
        for (int attempt = 0; attempt < 50; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            if (socket.waitForConnected(100)) {
                m_ready = true;
                break;
            }
            QThread::msleep(100);
        }
        QProcess version;
        version.start(u"dpkg-query"_s, { u"-W"_s, u"-f=${Package} ${Version}"_s, u"nginx-light"_s });
        version.waitForFinished();
        std::printf("nginx: %s (%s)%s\n", qPrintable(binary), version.readAllStandardOutput().constData(), m_ready ? "" : " did not start");
    }
    ~Nginx()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
        QFile::remove(m_dir + u"/www/installer.exe"_s);
    }
    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QString url() const { return u"http://127.0.0.1:%1/installer.exe"_s.arg(m_port); }

private:
    QString m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};
}

int main(int argc, char *argv[])
{
    // The frame child needs a window, hence its own application object.
    if (argc >= 6 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "frames") == 0) {
        return childFrames(argc, argv, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ u"child"_s, u"internal: run one measured download"_s, u"kind"_s });
    parser.addOption({ u"url"_s, u"internal"_s, u"url"_s });
    parser.addOption({ u"out"_s, u"internal"_s, u"path"_s });
    parser.addOption({ u"origin"_s, u"internal"_s, u"origin"_s });
    parser.addOption({ u"size"_s, u"internal"_s, u"bytes"_s });
    parser.addOption({ u"write-delay-us"_s, u"internal: microseconds per MiB written"_s, u"us"_s, u"0"_s });
    parser.addOption({ u"unbounded"_s, u"internal: leave the reply's read buffer unbounded"_s });
    parser.addOption({ u"mib"_s, u"size of the large file in MiB"_s, u"mib"_s, u"1024"_s });
    parser.addOption({ u"no-nginx"_s, u"skip the nginx source"_s });
    parser.addOption({ u"runs"_s, u"rounds of each throughput comparison"_s, u"n"_s, u"3"_s });
    parser.addOption({ u"frame-seconds"_s, u"seconds of drawing measured in each frame row"_s, u"s"_s, u"5"_s });
    parser.addOption({ u"transfers"_s, u"downloads running in the busy frame row"_s, u"n"_s, u"20"_s });
    parser.process(app);

    const qint64 delay = parser.value(u"write-delay-us"_s).toLongLong();
    if (parser.isSet(u"child"_s)) {
        const QString kind = parser.value(u"child"_s);
        if (kind == u"service"_s) {
            return childService(parser.value(u"url"_s), delay);
        }
        if (kind == u"bare"_s) {
            return childBare(parser.value(u"url"_s), parser.value(u"out"_s), !parser.isSet(u"unbounded"_s), delay);
        }
        if (kind == u"resume"_s) {
            return childResume(parser.value(u"url"_s), parser.value(u"size"_s).toLongLong());
        }
        if (kind == u"limit"_s) {
            return childLimit(parser.value(u"url"_s), parser.value(u"size"_s).toDouble());
        }
        if (kind == u"ten"_s) {
            return childTen(parser.value(u"origin"_s), parser.value(u"size"_s).toLongLong());
        }
        return 2;
    }

    const qint64 large = parser.value(u"mib"_s).toLongLong() * MiB;
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    // Benchmarks write where tests do: a temporary folder on the machine's disk.
    QTemporaryDir work(QDir::tempPath() + u"/bench_download-XXXXXX"_s);
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_download: cannot create a folder in %s (%s)\n", qPrintable(QDir::tempPath()), qPrintable(work.errorString()));
        return 1;
    }
    // Each measurement holds one large file at a time, the 50 MB/s row about 600 MiB, the ten
    // simultaneous downloads 500 MiB; a full disk would make every row fail with a write error.
    const qint64 needed = std::max<qint64>(large, 600 * MiB) + 64 * MiB;
    const QStorageInfo disk(work.path());
    if (disk.isValid() && disk.bytesAvailable() < needed) {
        std::fprintf(stderr,
            "bench_download: not enough free space in %s: %lld MiB needed, %lld MiB free. Free some space, point TMPDIR at a larger disk, or pass a "
            "smaller --mib.\n",
            qPrintable(QDir::tempPath()), static_cast<long long>(needed / MiB), static_cast<long long>(disk.bytesAvailable() / MiB));
        return 1;
    }
    LocalService service(LocalService::Options {});
    if (service.start() < 0) {
        std::fprintf(stderr, "local service did not start\n");
        return 1;
    }
    const QString origin = QString::fromStdString(service.origin());
    std::printf("bench_download: %lld MiB installer, downloads under %s\n\n", static_cast<long long>(large / MiB), qPrintable(work.path()));

    compare("local service (cpp-httplib)", origin + u"/files/installers/bench.exe?size=%1"_s.arg(large), large, work.path() + u"/local"_s, runs);

    if (!parser.isSet(u"no-nginx"_s)) {
        Nginx nginx(work.path() + u"/nginx"_s, large);
        if (nginx.ready()) {
            compare("nginx", nginx.url(), large, work.path() + u"/nginx-run"_s, runs);
        }
    }

    const QString state = work.path() + u"/mem/state"_s;
    const QString downloads = work.path() + u"/mem/downloads"_s;
    std::printf("peak memory of DownloadService (VmHWM of its process)\n");
    struct MemoryCase
    {
        const char *what;
        qint64 size;
        qint64 delayUs;
        bool bare;
        bool bounded;
    };
    // 10 ms per MiB written: a disk of about 100 MiB/s, slower than the loopback network.
    const MemoryCase cases[] = {
        { "service, 100 MiB", 100 * MiB, 0, false, true },
        { "service, large file", large, 0, false, true },
        { "service, large file, slow writer", large, 10'000, false, true },
        { "bare loop, large file, slow writer, unbounded", large, 10'000, true, false },
    };
    for (const MemoryCase &c : cases) {
        clearFolder(state);
        clearFolder(downloads);
        const QString url = origin + u"/files/installers/m.exe?size=%1"_s.arg(c.size);
        const QStringList args = c.bare ? QStringList { u"--child"_s, u"bare"_s, u"--url"_s, url, u"--out"_s, downloads + u"/m.bin"_s, u"--write-delay-us"_s,
            QString::number(c.delayUs), u"--unbounded"_s }
                                        : QStringList { u"--child"_s, u"service"_s, u"--url"_s, url, u"--write-delay-us"_s, QString::number(c.delayUs) };
        const Result r = runChild(args, state, downloads);
        std::printf("  %-46s %7.1f MiB peak  (%lld MiB in %lld ms) %s\n", c.what, double(r.peakKiB) / 1024.0, static_cast<long long>(r.bytes / MiB),
            static_cast<long long>(r.ms), r.ok ? "ok" : "FAILED");
        std::fflush(stdout);
    }
    clearFolder(downloads);

    std::printf("\nten simultaneous downloads of 50 MiB through DownloadService\n");
    clearFolder(state);
    const Result ten = runChild({ u"--child"_s, u"ten"_s, u"--origin"_s, origin, u"--size"_s, QString::number(50 * MiB) }, state, downloads);
    std::printf("  %s in %lld ms, %.1f MiB peak: %s\n", ten.ok ? "all finished" : "NOT ALL FINISHED", static_cast<long long>(ten.ms),
        double(ten.peakKiB) / 1024.0, qPrintable(ten.note));
    clearFolder(downloads);

    std::printf("\nresume of the large file paused at 50 %%, next to the same file in one go\n");
    clearFolder(state);
    const QString resumeUrl = origin + u"/files/installers/resume.exe?size=%1"_s.arg(large);
    const Result resumed = runChild({ u"--child"_s, u"resume"_s, u"--url"_s, resumeUrl, u"--size"_s, QString::number(large) }, state, downloads);
    QStringList lines;
    for (const QString &line : fetchText(origin + u"/files/log"_s).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(u"resume.exe"_s)) {
            lines.append(line);
        }
    }
    const qint64 onWire = lines.isEmpty() ? -1 : lines.last().section(u' ', -1).toLongLong();
    std::printf("  kept %lld MiB at the pause; the resumed request: %s\n", static_cast<long long>(resumed.note.toLongLong() / MiB),
        qPrintable(lines.isEmpty() ? u"(none seen)"_s : lines.last()));
    std::printf("  bytes of the resumed answer %.1f MiB, one-go baseline %.1f MiB (%.0f %%); file %s, %.1f MiB peak\n", double(onWire) / double(MiB),
        double(large) / double(MiB), 100.0 * double(onWire) / double(large), resumed.ok && resumed.bytes == large ? "whole" : "NOT WHOLE",
        double(resumed.peakKiB) / 1024.0);
    clearFolder(downloads);

    std::printf("\nspeed limit over 10 s (one large download), next to the unlimited figures above\n");
    for (const double limit : { 5.0, 50.0 }) {
        clearFolder(state);
        // Big enough that the transfer still runs after ten seconds at the limit.
        const qint64 limitSize = std::max<qint64>(large, qint64(limit * 12.0) * MiB);
        const Result r = runChild(
            { u"--child"_s, u"limit"_s, u"--url"_s, origin + u"/files/installers/limit.exe?size=%1"_s.arg(limitSize), u"--size"_s, QString::number(limit) },
            state, downloads);
        const double rate = double(r.bytes) / double(MiB) / (double(std::max<qint64>(r.ms, 1)) / 1000.0);
        std::printf("  limit %4.0f MB/s: %.2f MB/s averaged over %lld ms (%.1f %% of the limit), %.1f MiB peak\n", limit, rate, static_cast<long long>(r.ms),
            100.0 * rate / limit, double(r.peakKiB) / 1024.0);
        std::fflush(stdout);
        clearFolder(downloads);
    }

    const int frameSeconds = std::max(1, parser.value(u"frame-seconds"_s).toInt());
    const int transfers = std::max(1, parser.value(u"transfers"_s).toInt());
    std::printf("\nframes over 16 ms in the download manager, drawing continuously for %d s\n", frameSeconds);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty()) {
        std::printf("  skipped: no display (run under xvfb-run)\n");
    } else {
        for (const int running : { 0, transfers }) {
            clearFolder(state);
            const Result r = runChild({ u"--child"_s, u"frames"_s, origin, QString::number(running), QString::number(frameSeconds) }, state, downloads);
            const QStringList note = r.note.split(u' ');
            std::printf("  %2d transfers (%s running): %lld frames, %lld over 16 ms (%.1f %%), median %s ms, worst %s ms, %.1f MiB peak%s\n", running,
                qPrintable(note.value(2)), static_cast<long long>(r.ms), static_cast<long long>(r.bytes),
                r.ms > 0 ? 100.0 * double(r.bytes) / double(r.ms) : 0.0, qPrintable(note.value(0)), qPrintable(note.value(1)), double(r.peakKiB) / 1024.0,
                r.ok ? "" : qPrintable(u"  FAILED "_s + r.note));
            std::fflush(stdout);
            clearFolder(downloads);
        }
    }
    service.stop();
    return 0;
}
