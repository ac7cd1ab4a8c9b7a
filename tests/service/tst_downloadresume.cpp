// Downloads that lose nothing: a paused transfer resumes with a Range request for the rest,
// answers that do not fit the request end cleanly, a list move is one write, the queue and
// the speed limit hold.
#include "appsettings.h"
#include "downloadservice.h"
#include "downloadsettingscontroller.h"
#include "downloadtransferjob.h"
#include "localservice.h"
#include "platform.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QCoroNetwork>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// Byte i of an installer the local service generates, in the given revision of the file.
QByteArray generated(qint64 size, qint64 revision = 0)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        body[i] = char(((i + 37 * revision) * 131 + 7) & 0xFF);
    }
    return body;
}

QString url(const QString &path)
{
    return AppSettings::apiOrigin() + path;
}

DownloadResult run(QCoro::Task<DownloadResult> task)
{
    return QCoro::waitFor(std::move(task));
}

std::optional<DownloadItem> stored(const QString &key, const QString &id)
{
    return DownloadLists::find(DownloadLists::readOrEmpty(key), id);
}

int listsHolding(const QString &id)
{
    int n = 0;
    for (const QString &key : { DownloadLists::Downloading, DownloadLists::Completed, DownloadLists::Paused }) {
        for (const DownloadItem &item : DownloadLists::readOrEmpty(key)) {
            n += item.id == id ? 1 : 0;
        }
    }
    return n;
}

QByteArray fetch(const QByteArray &method, const QString &path)
{
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(url(path)) };
    QNetworkReply *reply = method == "POST" ? network.post(request, QByteArray()) : network.get(request);
    QCoro::waitFor(qCoro(reply).waitForFinished());
    reply->deleteLater();
    return reply->readAll();
}

// The installer requests the service saw for a file name, oldest first.
QStringList requestsFor(const QString &name)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(fetch("GET", u"/files/log"_s)).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(name)) {
            lines.append(line);
        }
    }
    return lines;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// `durable`: the bytes the record vouches for as synced to the disk.
void writeRecord(const QString &path, const QString &address, const QString &validator, qint64 total, qint64 size, qint64 modified, qint64 durable)
{
    const QJsonObject record {
        { u"url"_s, address },
        { u"validator"_s, validator },
        { u"total"_s, double(total) },
        { u"size"_s, double(size) },
        { u"modified"_s, double(modified) },
        { u"durable"_s, double(durable) },
    };
    writeFile(path, QJsonDocument(record).toJson(QJsonDocument::Compact));
}

struct Fixture
{
    TestEnv env;
    DownloadService *service;
    Fixture()
    {
        env.startService();
        DownloadService::resetInstanceForTesting();
        service = DownloadService::instance();
    }
    ~Fixture()
    {
        DownloadService::resetInstanceForTesting();
        Platform::setNotifierForTesting({});
    }

    [[nodiscard]] QString downloads() const { return env.downloadsDir(); }
    [[nodiscard]] QString partial(const QString &id) const { return QDir(downloads()).filePath(DownloadService::partialFileName(id)); }
    [[nodiscard]] QString record(const QString &id) const { return QDir(downloads()).filePath(DownloadService::partialRecordName(id)); }
};
}

class TestDownloadResume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Paused part-way, then resumed: the second request asks for the rest only and the file is
    // the one a single transfer gives. When the file was replaced on the server meanwhile, its
    // new validator makes the resume start over. The service holds the body back after the
    // first MiB, so the pause comes while the rest has really not arrived: a pause keeps what
    // was received, and a speed limit alone would let a slow run receive the whole file first.
    void pausedHalfWayResumesWithTheRest_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addRow("same file") << false;
        QTest::addRow("file replaced meanwhile") << true;
    }

    void pausedHalfWayResumesWithTheRest()
    {
        QFETCH(bool, replaced);
        Fixture f;
        constexpr qint64 Size = 3 * 1024 * 1024;
        constexpr qint64 Held = 1024 * 1024;
        const QString address = url(u"/files/installers/half.exe?size=%1&hold=%2"_s.arg(Size).arg(Held));
        auto first = f.service->startDownload(u"h"_s, u"half"_s, u"3 MB"_s, {}, address, u"half.exe"_s);
        // More than Held - 1 bytes written is all of them: no rounding of the stored fraction matters.
        QTRY_VERIFY_WITH_TIMEOUT(stored(DownloadLists::Downloading, u"h"_s).value_or(DownloadItem {}).progress > double(Held - 1) / double(Size), 10000);
        QVERIFY(f.service->pauseDownload(u"h"_s));
        QCOMPARE(run(std::move(first)).outcome, DownloadResult::Outcome::Cancelled);
        const qint64 kept = QFileInfo(f.partial(u"h"_s)).size();
        QCOMPARE(kept, Held);
        QCOMPARE(fileBytes(f.partial(u"h"_s)), generated(kept));
        if (replaced) {
            fetch("POST", u"/files/revise"_s);
        }

        const DownloadResult done = run(f.service->resumeDownload(u"h"_s));
        QVERIFY2(done.ok(), qPrintable(done.message));
        QCOMPARE(fileBytes(done.filePath), generated(Size, replaced ? 1 : 0));
        const QStringList requests = requestsFor(u"half.exe"_s);
        QCOMPARE(requests.size(), 2);
        QVERIFY2(requests.at(0).contains(u"range= "_s), qPrintable(requests.at(0)));
        QVERIFY2(requests.at(1).contains(u"range=bytes=%1- if-range=\"half.exe-%2-0\""_s.arg(kept).arg(Size)), qPrintable(requests.at(1)));
        QVERIFY2(requests.at(1).endsWith(replaced ? u"-> 200 %1"_s.arg(Size) : u"-> 206 %1"_s.arg(Size - kept)), qPrintable(requests.at(1)));
        QVERIFY(!QFileInfo::exists(f.partial(u"h"_s)));
        QVERIFY(!QFileInfo::exists(f.record(u"h"_s)));
        QCOMPARE(listsHolding(u"h"_s), 1);
        QVERIFY(stored(DownloadLists::Completed, u"h"_s));
    }

    // Answers that do not fit the request, and partial files that cannot be trusted: each ends
    // with a clear message or a start-over, never with a corrupt finished file.
    void untrustworthyAnswersAndPartials_data()
    {
        QTest::addColumn<QString>("path");
        // Bytes of a partial file made before the start; -1 none, -2 a directory in its place.
        QTest::addColumn<qint64>("partial");
        QTest::addColumn<QString>("validator");
        QTest::addColumn<qint64>("recordTotal");
        QTest::addColumn<bool>("edited");
        // Empty: the transfer succeeds with the whole file.
        QTest::addColumn<QString>("failure");

        const qint64 none = -1;
        QTest::addRow("range that does not match the request") << u"/files/odd/wrongrange?size=100000"_s << qint64(40000) << u"\"odd-wrongrange\""_s << none
                                                               << false << u"下载失败: 服务器返回的数据范围与请求不符"_s;
        QTest::addRow("206 to a request without Range")
            << u"/files/odd/unasked?size=100000"_s << none << QString() << none << false << u"下载失败: 服务器返回了未请求的部分内容"_s;
        QTest::addRow("10 KB ETag") << u"/files/odd/hugeetag?size=100000"_s << none << QString() << none << false << QString();
        QTest::addRow("206 with no bytes") << u"/files/odd/empty206?size=100000"_s << qint64(40000) << u"\"odd-empty206\""_s << none << false
                                           << u"下载失败: 服务器返回的数据范围与请求不符"_s;
        QTest::addRow("partial edited by hand") << u"/files/installers/e.exe?size=100000"_s << qint64(40000) << u"\"e.exe-100000-0\""_s << qint64(100000)
                                                << true << QString();
        QTest::addRow("partial longer than the file (416)")
            << u"/files/installers/e.exe?size=100000"_s << qint64(150000) << u"\"e.exe-100000-0\""_s << none << false << QString();
        QTest::addRow("partial longer than the stated size")
            << u"/files/installers/e.exe?size=100000"_s << qint64(150000) << u"\"e.exe-100000-0\""_s << qint64(100000) << false << QString();
        QTest::addRow("partial replaced by a directory")
            << u"/files/installers/e.exe?size=100000"_s << qint64(-2) << QString() << none << false << u"下载失败: 无法写入下载目录"_s;
    }

    void untrustworthyAnswersAndPartials()
    {
        QFETCH(QString, path);
        QFETCH(qint64, partial);
        QFETCH(QString, validator);
        QFETCH(qint64, recordTotal);
        QFETCH(bool, edited);
        QFETCH(QString, failure);
        Fixture f;
        const QString address = url(path);
        if (partial == -2) {
            QVERIFY(QDir().mkpath(f.partial(u"x"_s)));
        } else if (partial >= 0) {
            // A partial file as a paused transfer leaves it: the first bytes and its record.
            QByteArray bytes = generated(partial);
            if (edited) {
                bytes.fill('z', 1000);
            }
            writeFile(f.partial(u"x"_s), bytes);
            const QFileInfo info(f.partial(u"x"_s));
            writeRecord(f.record(u"x"_s), address, validator, recordTotal, edited ? partial : -1, edited ? info.lastModified().toMSecsSinceEpoch() - 60000 : -1,
                partial);
        }

        const DownloadResult result = run(f.service->startDownload(u"x"_s, u"x"_s, u"100 KB"_s, {}, address, u"x.exe"_s));
        const QString saved = QDir(f.downloads()).filePath(u"x.exe"_s);
        if (failure.isEmpty()) {
            QVERIFY2(result.ok(), qPrintable(result.message));
            QCOMPARE(fileBytes(saved), generated(100000));
            QVERIFY(!QFileInfo::exists(f.partial(u"x"_s)));
        } else {
            QCOMPARE(result.outcome, DownloadResult::Outcome::Failed);
            QVERIFY2(result.message.startsWith(failure), qPrintable(result.message));
            QVERIFY(!QFileInfo::exists(saved));
            QCOMPARE(stored(DownloadLists::Downloading, u"x"_s)->speed, u"Failed: "_s + result.message);
            // A file of ours is deleted; someone's directory is left where it is.
            QCOMPARE(QFileInfo(f.partial(u"x"_s)).isDir(), partial == -2);
        }
    }

    // A power cut can leave a partial file whose size covers a tail that never reached the
    // disk. Only the length the record vouches for is resumed from: the tail is cut off, the
    // request asks for the rest after it, and the finished file equals a one-go download.
    void aTailPastTheDurableLengthIsNeverTrusted_data()
    {
        QTest::addColumn<qint64>("durable");
        QTest::addColumn<bool>("rangeAsked");
        QTest::addRow("garbage past the durable length") << qint64(60000) << true;
        QTest::addRow("nothing known durable") << qint64(0) << false;
    }

    void aTailPastTheDurableLengthIsNeverTrusted()
    {
        QFETCH(qint64, durable);
        QFETCH(bool, rangeAsked);
        Fixture f;
        constexpr qint64 Size = 100000;
        const QString address = url(u"/files/installers/cut.exe?size=%1"_s.arg(Size));
        // As a crash leaves it: the record written while the transfer ran (no clean size), and
        // a file longer than what was synced, its tail garbage.
        writeFile(f.partial(u"p"_s), generated(Size).left(60000) + QByteArray(30000, '\0') + QByteArray(5000, 'g'));
        writeRecord(f.record(u"p"_s), address, u"\"cut.exe-100000-0\""_s, Size, -1, -1, durable);

        const DownloadResult result = run(f.service->startDownload(u"p"_s, u"p"_s, u"100 KB"_s, {}, address, u"cut.exe"_s));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(fileBytes(result.filePath), generated(Size));
        const QStringList requests = requestsFor(u"cut.exe"_s);
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.at(0).contains(rangeAsked ? u"range=bytes=60000- "_s : u"range= "_s), qPrintable(requests.at(0)));
        QVERIFY2(requests.at(0).endsWith(rangeAsked ? u"-> 206 40000"_s : u"-> 200 100000"_s), qPrintable(requests.at(0)));
    }

    // Each move between lists is one transaction: when the write of the second list fails,
    // the first is not written either, in memory or on disk, and the entry stays in exactly
    // one list.
    void aMoveIsOneWrite_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QString>("expectedList");
        // An entry left in progress with no transfer behind it is paused by the next start.
        QTest::addColumn<QString>("afterRestart");
        QTest::addRow("pause") << u"pause"_s << DownloadLists::Paused << DownloadLists::Downloading << DownloadLists::Downloading;
        QTest::addRow("pause all") << u"pause_all"_s << DownloadLists::Paused << DownloadLists::Downloading << DownloadLists::Downloading;
        QTest::addRow("finish") << u"finish"_s << DownloadLists::Completed << DownloadLists::Downloading << DownloadLists::Paused;
        QTest::addRow("resume") << u"resume"_s << DownloadLists::Downloading << DownloadLists::Paused << DownloadLists::Paused;
    }

    void aMoveIsOneWrite()
    {
        QFETCH(QString, move);
        QFETCH(QString, failingKey);
        QFETCH(QString, expectedList);
        QFETCH(QString, afterRestart);
        Fixture f;
        const QString stall = url(u"/files/stall?size=10000000&after=300000"_s);
        if (move == u"pause"_s || move == u"pause_all"_s) {
            auto task = f.service->startDownload(u"m"_s, u"m"_s, u"10 MB"_s, {}, stall, u"m.exe"_s);
            QTRY_VERIFY(stored(DownloadLists::Downloading, u"m"_s).value_or(DownloadItem {}).progress > 0.02);
            PreferenceStore::instance()->failWritesForTesting(failingKey);
            if (move == u"pause"_s) {
                QVERIFY(!f.service->pauseDownload(u"m"_s));
            } else {
                f.service->pauseAll();
            }
            run(std::move(task));
        } else if (move == u"finish"_s) {
            PreferenceStore::instance()->failWritesForTesting(failingKey);
            run(f.service->startDownload(u"m"_s, u"m"_s, u"1 MB"_s, {}, url(u"/files/installers/m.exe?size=300000"_s), u"m.exe"_s));
        } else {
            DownloadItem paused;
            paused.id = u"m"_s;
            paused.name = u"m"_s;
            paused.size = u"1 MB"_s;
            paused.icon = u"assets/images/logo.png"_s;
            paused.progress = 0.2;
            paused.status = DownloadStatus::Paused;
            paused.downloadUrl = url(u"/files/installers/m.exe?size=300000"_s);
            paused.fileName = u"m.exe"_s;
            DownloadLists::write(DownloadLists::Paused, { paused });
            PreferenceStore::instance()->failWritesForTesting(failingKey);
            QCOMPARE(run(f.service->resumeDownload(u"m"_s)).outcome, DownloadResult::Outcome::Failed);
            QVERIFY(!f.service->isRunning(u"m"_s));
        }
        PreferenceStore::instance()->failWritesForTesting({});
        QCOMPARE(listsHolding(u"m"_s), 1);
        QVERIFY(stored(expectedList, u"m"_s));

        // What the disk holds after a restart says the same.
        DownloadService::resetInstanceForTesting();
        TestEnv::reopenStore();
        QCOMPARE(listsHolding(u"m"_s), 1);
        QVERIFY(stored(afterRestart, u"m"_s));
    }

    // Progress of all transfers is one relaxed commit per tick, never one per transfer.
    void progressOfAllTransfersIsOneWritePerTick()
    {
        Fixture f;
        PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 4);
        std::vector<QCoro::Task<DownloadResult>> tasks;
        for (const QString &id : { u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s }) {
            tasks.push_back(f.service->startDownload(id, id, u"10 MB"_s, {}, url(u"/files/stall?size=10000000&after=300000"_s), id + u".exe"_s));
        }
        QTRY_VERIFY(stored(DownloadLists::Downloading, u"p4"_s).value_or(DownloadItem {}).progress > 0.02);
        QSignalSpy written(PreferenceStore::instance(), &PreferenceStore::valueChanged);
        QSignalSpy ticks(f.service, &DownloadService::progressChanged);
        QVERIFY(ticks.wait(2000));
        QVERIFY(ticks.wait(2000));
        // Each tick wrote "downloading_items" once, whatever the number of transfers.
        QCOMPARE(written.size(), ticks.size());
        f.service->pauseAll();
        for (auto &task : tasks) {
            run(std::move(task));
        }
    }

    // At most "max_concurrent_downloads" transfers run; the others wait, shown as "等待中",
    // and start in order as places free up. Raising the setting applies at once.
    void theQueueHoldsTheLimit()
    {
        Fixture f;
        PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 1);
        const QString stall = url(u"/files/stall?size=10000000&after=300000"_s);
        auto a = f.service->startDownload(u"a"_s, u"a"_s, u"10 MB"_s, {}, stall, u"a.exe"_s);
        auto b = f.service->startDownload(u"b"_s, u"b"_s, u"10 MB"_s, {}, stall, u"b.exe"_s);
        auto c = f.service->startDownload(u"c"_s, u"c"_s, u"10 MB"_s, {}, stall, u"c.exe"_s);
        QTRY_VERIFY(stored(DownloadLists::Downloading, u"a"_s)->progress > 0.02);
        QCOMPARE(f.service->activeTransfers(), 1);
        for (const QString &id : { u"b"_s, u"c"_s }) {
            QVERIFY(f.service->isWaiting(id));
            QCOMPARE(stored(DownloadLists::Downloading, id)->speed, DownloadService::WaitingText);
            QCOMPARE(stored(DownloadLists::Downloading, id)->status, DownloadStatus::Downloading);
        }

        // A pause frees the place for the next in line.
        QVERIFY(f.service->pauseDownload(u"a"_s));
        QTRY_VERIFY(stored(DownloadLists::Downloading, u"b"_s)->progress > 0.02);
        QVERIFY(f.service->isWaiting(u"c"_s));

        PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 3);
        QTRY_VERIFY(!f.service->isWaiting(u"c"_s));
        QTRY_VERIFY(stored(DownloadLists::Downloading, u"c"_s)->progress > 0.02);
        QCOMPARE(f.service->activeTransfers(), 2);
        f.service->pauseAll();
        for (auto *task : { &a, &b, &c }) {
            run(std::move(*task));
        }
    }

    // Transfers under one speed limit share it: whichever transfer's timer fires first after a
    // refill must not take every grant while the others starve. Two readers ask in the same
    // order every round, as two timers started one after the other do.
    void transfersUnderTheLimitTakeTurns()
    {
        DownloadSpeedLimiter limiter;
        limiter.setRate(1024.0 * 1024.0);
        const int first = 0;
        const int second = 0;
        qint64 firstGot = 0;
        qint64 secondGot = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            firstGot += limiter.take(64 * 1024, &first);
            secondGot += limiter.take(64 * 1024, &second);
            QThread::msleep(5);
        }
        QVERIFY2(firstGot > 0 && secondGot > 0, qPrintable(u"%1 / %2"_s.arg(firstGot).arg(secondGot)));
        const double share = double(secondGot) / double(firstGot + secondGot);
        QVERIFY2(share > 0.3 && share < 0.7, qPrintable(QString::number(share)));

        // A reader that stops asking gives up its turn instead of holding the others back.
        DownloadSpeedLimiter fresh;
        fresh.setRate(1024.0 * 1024.0);
        QCOMPARE(fresh.take(64 * 1024, &first), 0); // an empty bucket: queued, then gone
        qint64 later = 0;
        clock.start();
        while (clock.elapsed() < 5000 && later == 0) {
            later += fresh.take(64 * 1024, &second);
            QThread::msleep(5);
        }
        QVERIFY(later > 0);
    }

    // The file is written out while it arrives, and the lengths made durable on the way (the
    // only ones a resume after a power cut may trust) follow it: past the kept part of a
    // resumed file, never past what was written. Reads come a chunk at a time, far below a step.
    void lengthsBecomeDurableWhileTheFileArrives_data()
    {
        QTest::addColumn<qint64>("kept");
        QTest::addRow("new file") << qint64(0);
        QTest::addRow("resumed file") << qint64(192 * 1024);
    }

    void lengthsBecomeDurableWhileTheFileArrives()
    {
        QFETCH(qint64, kept);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"part"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(kept, 'k')) == kept && file.flush());
        std::atomic<qint64> durable { -1 };
        std::atomic<int> reports { 0 };
        constexpr qint64 Chunk = 16 * 1024;
        DownloadWriteBehind writer(
            file.fileName(), kept,
            [&](qint64 length) {
                durable = length;
                ++reports;
            },
            WriteBehindSteps { 64 * 1024, 256 * 1024 });
        const QByteArray chunk(Chunk, 'd');
        const auto arrive = [&] {
            if (file.write(chunk) != Chunk || !file.flush()) {
                return false;
            }
            writer.advance(file.size());
            return true;
        };
        // A starved worker sees several steps at once; the file goes on growing until it has
        // made a length durable.
        QTRY_VERIFY_WITH_TIMEOUT(arrive() && reports > 0, 30000);
        QVERIFY2(durable > kept && durable <= file.size(), qPrintable(u"%1 of %2"_s.arg(durable.load()).arg(file.size())));
    }

    // Lowering the limit while more transfers run applies at once: the one started last goes
    // back to waiting ("等待中", still in progress) with its partial file, and resumes with a
    // Range request for the rest when a place frees up.
    void loweringTheLimitSendsTheSurplusBackToWaiting()
    {
        Fixture f;
        constexpr qint64 Size = 8 * 1024 * 1024;
        PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 2);
        // Slow enough that neither finishes before the limit is lowered.
        PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, 1.0);
        const QString first = url(u"/files/installers/q1.exe?size=%1"_s.arg(Size));
        const QString second = url(u"/files/installers/q2.exe?size=%1"_s.arg(Size));
        auto a = f.service->startDownload(u"a"_s, u"a"_s, u"8 MB"_s, {}, first, u"q1.exe"_s);
        auto b = f.service->startDownload(u"b"_s, u"b"_s, u"8 MB"_s, {}, second, u"q2.exe"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            stored(DownloadLists::Downloading, u"a"_s)->progress > 0.02 && stored(DownloadLists::Downloading, u"b"_s)->progress > 0.02, 10000);
        QCOMPARE(f.service->activeTransfers(), 2);

        PreferenceStore::instance()->setInt(u"max_concurrent_downloads"_s, 1);
        QTRY_VERIFY(f.service->isWaiting(u"b"_s));
        QVERIFY(!f.service->isWaiting(u"a"_s));
        QCOMPARE(f.service->activeTransfers(), 1);
        const DownloadItem waiting = *stored(DownloadLists::Downloading, u"b"_s);
        QCOMPARE(waiting.speed, DownloadService::WaitingText);
        QCOMPARE(waiting.status, DownloadStatus::Downloading);
        const qint64 kept = QFileInfo(f.partial(u"b"_s)).size();
        QVERIFY2(kept > 0 && kept < Size, qPrintable(QString::number(kept)));
        QCOMPARE(fileBytes(f.partial(u"b"_s)), generated(Size).left(kept));

        PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, 0.0);
        const DownloadResult doneA = run(std::move(a));
        const DownloadResult doneB = run(std::move(b));
        QVERIFY2(doneA.ok() && doneB.ok(), qPrintable(doneA.message + doneB.message));
        QCOMPARE(fileBytes(doneB.filePath), generated(Size));
        const QStringList requests = requestsFor(u"q2.exe"_s);
        QCOMPARE(requests.size(), 2);
        QVERIFY2(requests.at(1).contains(u"range=bytes=%1- "_s.arg(kept)), qPrintable(requests.at(1)));
        QVERIFY2(requests.at(1).endsWith(u"-> 206 %1"_s.arg(Size - kept)), qPrintable(requests.at(1)));
        QCOMPARE(listsHolding(u"b"_s), 1);
    }

    // A finished or failed download raises a desktop notification while the window is not
    // in front, unless the switch is off.
    void notificationsFollowTheSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("finished") << true << u"/files/installers/n.exe?size=1000"_s << QStringList { u"下载完成"_s, u"\u2068游戏n\u2069 下载完成"_s };
        QTest::addRow("failed") << true << u"/files/status/404"_s << QStringList { u"下载失败"_s, u"\u2068游戏n\u2069: 下载文件不存在"_s };
        QTest::addRow("switched off") << false << u"/files/installers/n.exe?size=1000"_s << QStringList {};
    }

    void notificationsFollowTheSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        Fixture f;
        QStringList shown;
        Platform::setNotifierForTesting([&shown](const QString &title, const QString &text) {
            shown << title << text;
            return true;
        });
        PreferenceStore::instance()->setBool(u"notification_enabled"_s, enabled);
        run(f.service->startDownload(u"n"_s, u"游戏n"_s, u"1 KB"_s, {}, url(path), u"n.exe"_s));
        QCOMPARE(shown, expected);
    }

    // "清理下载缓存" deletes partial files of no listed entry and counts what it freed. A
    // record's temporary file left by a crash during its write goes too, even beside a listed
    // entry, unless that entry is still downloading (its write may be under way).
    void cleaningTheCacheDeletesOnlyOrphans()
    {
        Fixture f;
        DownloadItem paused;
        paused.id = u"kept"_s;
        paused.name = u"kept"_s;
        paused.status = DownloadStatus::Paused;
        DownloadLists::write(DownloadLists::Paused, { paused });
        DownloadItem downloading = paused;
        downloading.id = u"busy"_s;
        downloading.status = DownloadStatus::Downloading;
        DownloadLists::write(DownloadLists::Downloading, { downloading });
        writeFile(f.partial(u"kept"_s), QByteArray(3000, 'k'));
        writeFile(f.record(u"kept"_s), QByteArray(100, 'r'));
        writeFile(f.partial(u"orphan"_s), QByteArray(5000, 'o'));
        writeFile(f.record(u"orphan"_s), QByteArray(120, 'r'));
        writeFile(f.record(u"orphan"_s) + u".aB3xZ9"_s, QByteArray(40, 't'));
        writeFile(f.record(u"kept"_s) + u".Qw7Er2"_s, QByteArray(60, 't'));
        writeFile(f.record(u"busy"_s) + u".Lm4Np8"_s, QByteArray(80, 't'));
        writeFile(QDir(f.downloads()).filePath(u"game.exe"_s), QByteArray(100, 'g'));

        QCOMPARE(f.service->cleanCache(), qint64(5000 + 120 + 40 + 60));
        QStringList left { DownloadService::partialFileName(u"kept"_s), DownloadService::partialRecordName(u"kept"_s),
            DownloadService::partialRecordName(u"busy"_s) + u".Lm4Np8"_s, u"game.exe"_s };
        left.sort();
        QCOMPARE(QDir(f.downloads()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QCOMPARE(DownloadSettingsController::sizeText(5120), u"5.0 KB"_s);
        QCOMPARE(DownloadSettingsController::sizeText(0), u"0 B"_s);
        QCOMPARE(DownloadSettingsController::sizeText(3 * 1024 * 1024 + 400 * 1024), u"3.4 MB"_s);
    }
};

QTEST_GUILESS_MAIN(TestDownloadResume)
#include "tst_downloadresume.moc"
