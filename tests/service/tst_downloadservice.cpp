/*
 * Exercises the download service end to end: transfers run over HTTP against servers on this
 * machine, and each outcome is judged by the returned result, the stored download lists and the
 * files left in the downloads folder. A Fixture sets up the environment and a new service instance
 * for a test, run() turns the event loop until a transfer's task ends, and stored() and filesIn()
 * read back what was kept. startDownload does its first bookkeeping before it returns, so several
 * tests look at lists, stream and signals before they await the task. Addresses that stall after a
 * given number of bytes hold a transfer open at a known point, where it can be cancelled, paused,
 * restarted or disposed of.
 */
#include "appsettings.h"
#include "downloadfilename.h"
#include "downloadservice.h"
#include "listen.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <httplib.h>
#include <sys/resource.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// Byte i of every body the local service generates.
QByteArray generated(qint64 size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // Bytes 0, 1 and 2 come out as 7, 138 and 13, and as 131 is odd the pattern repeats only
        // every 256 bytes. A shift by anything but a multiple of 256 therefore shows in a byte
        // comparison, and lost data shows in the length. The formula has to stay the same as the
        // one behind the served bodies.
        body[i] = char((i * 131 + 7) & 0xFF);
    }
    return body;
}

QString url(const QString &path)
{
    return AppSettings::apiOrigin() + path;
}

// Uses up the caller's task: it is moved in and waited for in a nested event loop, so timers,
// sockets and signals of other transfers go on working meanwhile. A task that never ends would
// block the test here, which is why stalled transfers are cancelled or given short time-outs
// first.
DownloadResult run(QCoro::Task<DownloadResult> task)
{
    return QCoro::waitFor(std::move(task));
}

// Reads the list afresh on each call and hands back a copy, so the polling QTRY macros see new
// state while an item held by a test stays as it was. The result is empty when the id is not in
// that list; tests that dereference it directly depend on the entry being there.
std::optional<DownloadItem> stored(const QString &key, const QString &id)
{
    const QList<DownloadItem> items = DownloadLists::readOrEmpty(key);
    const qsizetype at = DownloadLists::indexOf(items, id);
    return at >= 0 ? std::optional<DownloadItem>(items.at(at)) : std::nullopt;
}

// Every file in the downloads folder, temporary ones included.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Order matters at both ends. The instance is taken after the reset, so no state of an earlier
// test's service carries over, and the destructor body drops the service while env still exists,
// because members are destroyed only after that body has run. The service pointer is not owned and
// must not be used beyond the fixture.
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
    ~Fixture() { DownloadService::resetInstanceForTesting(); }

    [[nodiscard]] QString downloads() const { return env.downloadsDir(); }
};
}

class TestDownloadService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transferSavesTheServedBytes()
    {
        Fixture f;
        // 3145745 bytes: the odd 17 at the end keeps the body from being a whole number of
        // power-of-two blocks, so a short last read has to be written too.
        const qint64 size = 3 * 1024 * 1024 + 17;
        // Connected before the start, because the first signal is sent while startDownload is
        // still running.
        QSignalSpy notified(f.service, &DownloadService::changed);
        auto task = f.service->startDownload(
            u"1"_s, u"星穹铁道"_s, u"3 MB"_s, QString(), url(u"/files/installers/a.exe?size=%1"_s.arg(size)), u"Star_Rail_1.2.exe"_s);
        // The entry exists at once, preparing.
        const std::optional<DownloadItem> preparing = stored(DownloadLists::Downloading, u"1"_s);
        QVERIFY(preparing);
        QCOMPARE(preparing->speed, u"准备中..."_s);
        QCOMPARE(preparing->progress, 0.001);
        // No icon was passed, so the entry carries the default one;
        // requestCarriesTheClientsHeaders checks that a given icon is kept.
        QCOMPARE(preparing->icon, u"assets/images/logo.png"_s);
        QVERIFY(f.service->getProgressStream(u"1"_s));

        const DownloadResult result = run(std::move(task));
        QVERIFY2(result.ok(), qPrintable(result.message));
        const QString path = f.downloads() + u"/Star_Rail_1.2.exe"_s;
        QCOMPARE(result.filePath, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == generated(size));
        // Comparing the whole listing, hidden files included, also proves that the partial file is
        // gone and not merely that the final one exists.
        QCOMPARE(filesIn(f.downloads()), QStringList { u"Star_Rail_1.2.exe"_s });

        QVERIFY(!stored(DownloadLists::Downloading, u"1"_s));
        const std::optional<DownloadItem> done = stored(DownloadLists::Completed, u"1"_s);
        QVERIFY(done);
        QCOMPARE(done->status, DownloadStatus::Completed);
        QCOMPARE(done->progress, 1.0);
        QCOMPARE(done->speed, QString());
        QCOMPARE(done->filePath, std::optional<QString>(path));
        // The absolute difference is taken so that a time in the future fails as well as one too
        // long ago.
        QVERIFY(done->completedTime && qAbs(done->completedTime->secsTo(QDateTime::currentDateTime())) < 60);
        // A finished entry drops the address and requested name that a running one carries; from
        // here on filePath tells where the file is.
        QVERIFY(!done->downloadUrl && !done->fileName);
        QVERIFY(PreferenceStore::instance()->getBool(DownloadLists::HasNewCompleted).valueOr(false));
        QVERIFY(!f.service->getProgressStream(u"1"_s));
        QVERIFY(!f.service->isRunning(u"1"_s));
        // Created, then moved to the finished list.
        QCOMPARE(notified.size(), 3);
    }

    void requestCarriesTheClientsHeaders()
    {
        Fixture f;
        httplib::Server server;
        std::string userAgent;
        std::string encoding;
        // The handler runs on the server's own thread and writes to this function's locals. They
        // are read only after join(), which gives the needed ordering between the two threads.
        server.Get("/setup.exe", [&](const httplib::Request &req, httplib::Response &res) {
            userAgent = req.get_header_value("User-Agent");
            encoding = req.get_header_value("Accept-Encoding");
            res.set_content("MZ", "application/octet-stream");
        });
        // Binding comes before the thread starts, so the port is known when the address is built
        // and a connection can already be queued.
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread = listenInBackground(server);
        const DownloadResult result
            = run(f.service->startDownload(u"h"_s, u"g"_s, u"1"_s, u"i.png"_s, u"http://127.0.0.1:%1/setup.exe"_s.arg(port), u"g.exe"_s));
        // Stop and join stand before the checks because a failing QVERIFY or QCOMPARE returns from
        // the function at once, and destroying a thread that is still joinable ends the program.
        server.stop();
        thread.join();
        QVERIFY(result.ok());
        QCOMPARE(userAgent, std::string("Velarin/1.0"));
        // "identity" asks for the body without compression, so the received bytes and the
        // announced length both describe the file itself.
        QCOMPARE(encoding, std::string("identity"));
        QCOMPARE(stored(DownloadLists::Completed, u"h"_s)->icon, u"i.png"_s);
    }

    void failures_data()
    {
        // A path beginning with "!" is a complete address rather than one on the test service, and
        // a message ending in "*" is a prefix whose remaining text is free. failures() undoes both
        // marks.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addRow("400") << u"/files/status/400"_s << u"下载链接无效或已过期"_s;
        QTest::addRow("403") << u"/files/status/403"_s << u"没有下载权限"_s;
        QTest::addRow("404") << u"/files/status/404"_s << u"下载文件不存在"_s;
        QTest::addRow("500") << u"/files/status/500"_s << u"服务器错误 (500)"_s;
        // One redirect more than fiveRedirectsAreFollowed accepts; together the two tests fix the
        // limit at five.
        QTest::addRow("six redirects") << u"/files/redirect/6?size=1000"_s << u"下载失败: *"_s;
        QTest::addRow("stall") << u"/files/stall?size=4000000&after=100000"_s << u"下载超时，请检查网络连接"_s;
        QTest::addRow("stall before any byte") << u"/files/stall?size=4000000&after=0"_s << u"下载超时，请检查网络连接"_s;
        QTest::addRow("cut connection") << u"/files/cut?size=4000000&after=100000"_s << u"下载失败: *"_s;
        QTest::addRow("nobody listening") << u"!http://127.0.0.1:1/a.exe"_s << u"网络连接失败"_s;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        Fixture f;
        // Short time-outs let the stall rows end within seconds; the other rows fail by
        // themselves.
        f.service->setTimeouts(2s, 1s);
        DownloadLists::write(DownloadLists::Downloading, {});
        const QString address = path.startsWith(u'!') ? path.mid(1) : url(path);
        const DownloadResult result = run(f.service->startDownload(u"f"_s, u"坏"_s, u"1 MB"_s, u"i.png"_s, address, u"bad.exe"_s));
        QCOMPARE(result.outcome, DownloadResult::Outcome::Failed);
        if (message.endsWith(u'*')) {
            // The size check demands real detail after the prefix. For "下载失败: *" the prefix has 6
            // characters and the pattern 7, so a message needs at least 8 to pass, and a bare
            // prefix fails.
            QVERIFY2(result.message.startsWith(message.chopped(1)) && result.message.size() > message.size(), qPrintable(result.message));
        } else {
            QCOMPARE(result.message, message);
        }
        QCOMPARE(result.errorText(), u"Exception: "_s + result.message);

        const std::optional<DownloadItem> failed = stored(DownloadLists::Downloading, u"f"_s);
        QVERIFY(failed);
        // A failure is stored with the status Cancelled, the same as a cancelled transfer. What
        // tells them apart in the list is the text kept in the speed field, checked next.
        QCOMPARE(failed->status, DownloadStatus::Cancelled);
        QCOMPARE(failed->speed, u"Failed: "_s + result.message);
        // The entry stays in the downloading list but without an address, so it holds nothing from
        // which the transfer could be started again.
        QVERIFY(!failed->downloadUrl && !failed->fileName && !failed->filePath && !failed->completedTime);
        QCOMPARE(failed->icon, u"i.png"_s);
        QVERIFY(filesIn(f.downloads()).isEmpty());
        QVERIFY(!f.service->isRunning(u"f"_s));
        QVERIFY(!f.service->getProgressStream(u"f"_s));
    }

    void fiveRedirectsAreFollowed()
    {
        Fixture f;
        const DownloadResult result = run(f.service->startDownload(u"r"_s, u"r"_s, u"1"_s, {}, url(u"/files/redirect/5?size=5000"_s), u"r.exe"_s));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QFile file(result.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == generated(5000));
    }

    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("check");
        QTest::addRow("empty") << QString() << u"下载链接为空"_s;
        QTest::addRow("ftp") << u"ftp://127.0.0.1/a.exe"_s << u"无效的下载链接格式"_s;
        // The scheme is compared with regard to case, so even an address that is valid by the URL
        // rules is turned away when written in capitals.
        QTest::addRow("capital scheme") << u"HTTP://127.0.0.1/a.exe"_s << u"无效的下载链接格式"_s;
        QTest::addRow("relative") << u"/files/installers/a.exe"_s << u"无效的下载链接格式"_s;
        QTest::addRow("dummy.pdf") << u"http://127.0.0.1/dummy.pdf"_s << u"不支持测试文件下载，请配置真实的游戏下载链接"_s;
        QTest::addRow("request-testing service") << u"https://httpbin.org/bytes/10"_s << u"不支持测试文件下载，请配置真实的游戏下载链接"_s;
    }

    void refusedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, check);
        Fixture f;
        // Created after the fixture, so that preferences written while the environment is set up
        // are not counted.
        QSignalSpy written(PreferenceStore::instance(), &PreferenceStore::valueChanged);
        const DownloadResult result = run(f.service->startDownload(u"new"_s, u"n"_s, u"1"_s, {}, address, u"n.exe"_s));
        QCOMPARE(result.outcome, DownloadResult::Outcome::Failed);
        // The reason arrives wrapped in both prefixes, unlike the failures of a running transfer,
        // whose message holds no "Exception: " of its own.
        QCOMPARE(result.message, u"下载失败: Exception: "_s + check);
        // A refused address must be caught before the entry is created: not one preference write
        // may happen, so no list gains an item that could never finish.
        QCOMPARE(written.size(), 0);
        QVERIFY(filesIn(f.downloads()).isEmpty());
    }

    void withoutLengthNothingIsWrittenAsProgress()
    {
        Fixture f;
        // A slow disk stretches the transfer over several report intervals.
        f.service->setWriteDelayForTesting(150ms);
        QList<DownloadItem> snapshots;
        connect(PreferenceStore::instance(), &PreferenceStore::valueChanged, this, [&](const QString &key) {
            if (const auto item = key == DownloadLists::Downloading ? stored(key, u"n"_s) : std::nullopt) {
                snapshots.append(*item);
            }
        });
        const qint64 size = 8 * 1024 * 1024;
        const DownloadResult result = run(f.service->startDownload(u"n"_s, u"n"_s, u"8 MB"_s, {}, url(u"/files/nolength?size=%1"_s.arg(size)), u"n.exe"_s));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(!snapshots.isEmpty());
        // With no announced length there is no total to divide by, so each stored state has to
        // remain the one from creation: 0.001 and the preparing text. A made-up percentage or a
        // rate would fail here.
        for (const DownloadItem &item : std::as_const(snapshots)) {
            QCOMPARE(item.progress, 0.001);
            QCOMPARE(item.speed, u"准备中..."_s);
        }
        // The end of the body is the only sign of completeness here, so the size on disk is
        // compared with the 8388608 bytes asked for.
        QCOMPARE(QFileInfo(result.filePath).size(), size);
    }

    void progressIsWrittenThroughWithARealRate()
    {
        Fixture f;
        const qint64 size = 10'000'000;
        int events = 0;
        auto task = f.service->startDownload(u"p"_s, u"p"_s, u"10 MB"_s, {}, url(u"/files/stall?size=%1&after=4000000"_s.arg(size)), u"p.exe"_s);
        // The stream exists as soon as startDownload has returned. No event loop runs between the
        // two statements, so no progress signal from the network can be missed.
        connect(f.service->getProgressStream(u"p"_s), &DownloadProgressStream::progressed, this, [&] {
            ++events;
        });
        // The server stops after 4000000 of 10000000 bytes, so progress settles at exactly 0.4 and
        // can be compared without a tolerance.
        QTRY_COMPARE(stored(DownloadLists::Downloading, u"p"_s)->progress, 0.4);
        // A copy is taken because the stored entry is rewritten at each report; the speed checks
        // below must all look at the same state.
        const DownloadItem running = *stored(DownloadLists::Downloading, u"p"_s);
        QVERIFY2(QRegularExpression(u"^\\d+\\.\\d MB/s$"_s).match(running.speed).hasMatch(), qPrintable(running.speed));
        // The pattern above would accept "0.0 MB/s" too, so this line is what requires the rate to
        // be a measured one.
        QVERIFY(running.speed != DownloadService::calculateSpeed(0));
        QVERIFY(events >= 1);
        // Stalled, the rate falls back to nothing within the averaging window.
        QTRY_COMPARE_WITH_TIMEOUT(stored(DownloadLists::Downloading, u"p"_s)->speed, u"0.0 MB/s"_s, 8000);

        QCOMPARE(DownloadService::calculateSpeed(0), u"0.0 MB/s"_s);
        // A megabyte is 1024 * 1024 bytes here; with 1000000 the same input would read 3.6.
        QCOMPARE(DownloadService::calculateSpeed(3.4 * 1024 * 1024), u"3.4 MB/s"_s);
        f.service->cancelDownload(u"p"_s);
        QCOMPARE(run(std::move(task)).outcome, DownloadResult::Outcome::Cancelled);
    }

    void cancelKeepsNothingPauseKeepsThePartialFile_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::addRow("cancel") << false;
        QTest::addRow("pause") << true;
    }

    void cancelKeepsNothingPauseKeepsThePartialFile()
    {
        QFETCH(bool, pause);
        Fixture f;
        auto task = f.service->startDownload(u"c"_s, u"c"_s, u"10 MB"_s, {}, url(u"/files/stall?size=10000000&after=3000000"_s), u"c.exe"_s);
        // The entry starts at 0.001, so passing 0.1 proves that bytes have arrived and been
        // reported. The server stops at 3000000 of 10000000, which is 0.3.
        QTRY_VERIFY(stored(DownloadLists::Downloading, u"c"_s)->progress > 0.1);
        // This server gives no validator, so no record of one is kept beside the bytes.
        const QStringList partial { DownloadService::partialFileName(u"c"_s) };
        QCOMPARE(filesIn(f.downloads()), partial);
        QSignalSpy notified(f.service, &DownloadService::changed);
        // The stream may be deleted once it is closed, so it is held through a QPointer, which
        // turns null instead of dangling; the spy keeps the count of closed signals.
        QPointer<DownloadProgressStream> stream = f.service->getProgressStream(u"c"_s);
        QSignalSpy closed(stream.data(), &DownloadProgressStream::closed);
        // Both branches must have type void for the conditional to compile, hence the cast on the
        // pause. The checks that follow run before the task is awaited, so the service has to
        // close the stream and forget the transfer within this very call.
        pause ? (void)f.service->pauseDownload(u"c"_s) : f.service->cancelDownload(u"c"_s);
        QCOMPARE(notified.size(), pause ? 2 : 1);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!f.service->getProgressStream(u"c"_s));
        QVERIFY(!f.service->isRunning(u"c"_s));

        const DownloadResult result = run(std::move(task));
        QCOMPARE(result.outcome, DownloadResult::Outcome::Cancelled);
        // The task reports a pause exactly as it reports a cancellation; only the lists and the
        // folder show which of the two happened.
        QCOMPARE(result.message, u"下载已取消"_s);
        if (pause) {
            // The pause moved the entry, address and all, in one write; the bytes stay.
            QVERIFY(!stored(DownloadLists::Downloading, u"c"_s));
            QCOMPARE(stored(DownloadLists::Paused, u"c"_s)->downloadUrl, url(u"/files/stall?size=10000000&after=3000000"_s));
            QCOMPARE(filesIn(f.downloads()), partial);
            QCOMPARE(QFileInfo(QDir(f.downloads()).filePath(partial.first())).size(), 3000000);
        } else {
            QVERIFY(filesIn(f.downloads()).isEmpty());
            // Nobody moved the entry, so the cancellation marks it.
            QCOMPARE(stored(DownloadLists::Downloading, u"c"_s)->speed, u"Failed: 下载已取消"_s);
        }
        // Watches for stragglers: two whole report intervals pass with the event loop running, and
        // a progress timer left alive would write to the lists again.
        QSignalSpy written(PreferenceStore::instance(), &PreferenceStore::valueChanged);
        QTest::qWait(int(DownloadService::ProgressInterval.count()) * 2);
        QCOMPARE(written.size(), 0);
    }

    void restartUnderTheSameId()
    {
        Fixture f;
        DownloadLists::write(DownloadLists::Downloading, {});
        // "x" is started between "o" and "z" so that its place in the list can be checked after
        // the restart. Each server answer stops after 10 bytes, which keeps all three transfers
        // open.
        auto other = f.service->startDownload(u"o"_s, u"o"_s, u"1"_s, {}, url(u"/files/stall?size=1000000&after=10"_s), u"o.exe"_s);
        auto first = f.service->startDownload(u"x"_s, u"first"_s, u"1"_s, {}, url(u"/files/stall?size=1000000&after=10"_s), u"x.exe"_s);
        auto last = f.service->startDownload(u"z"_s, u"z"_s, u"1"_s, {}, url(u"/files/stall?size=1000000&after=10"_s), u"z.exe"_s);
        QTRY_COMPARE(filesIn(f.downloads()).size(), 3);

        // The second start under "x" stalls too: it must keep running after the first's end.
        auto second = f.service->startDownload(u"x"_s, u"second"_s, u"2"_s, {}, url(u"/files/stall?size=1000000&after=500000"_s), u"x.exe"_s);
        QStringList order;
        for (const DownloadItem &item : DownloadLists::readOrEmpty(DownloadLists::Downloading)) {
            order.append(item.id + u':' + item.name);
        }
        // The restarted entry takes over the old one's position with the new name. Removing and
        // appending it would give o, z, x, and a plain insertion would leave two entries under one
        // id.
        QCOMPARE(order, (QStringList { u"o:o"_s, u"x:second"_s, u"z:z"_s }));
        DownloadProgressStream *stream = f.service->getProgressStream(u"x"_s);
        QVERIFY(stream);

        // Awaiting the first task lets its ending run completely while the second is active. That
        // ending must recognise that the id now belongs to another transfer and leave its stream,
        // entry and running state alone.
        const DownloadResult firstResult = run(std::move(first));
        QCOMPARE(firstResult.outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(f.service->getProgressStream(u"x"_s), stream);
        QVERIFY(!stream->isClosed());
        QVERIFY(f.service->isRunning(u"x"_s));
        // 500000 of 1000000 bytes can come only from the second address, as the first one stops at
        // 10.
        QTRY_COMPARE(stored(DownloadLists::Downloading, u"x"_s)->progress, 0.5);
        QCOMPARE(stored(DownloadLists::Downloading, u"x"_s)->status, DownloadStatus::Downloading);
        QCOMPARE(stored(DownloadLists::Downloading, u"x"_s)->downloadUrl, url(u"/files/stall?size=1000000&after=500000"_s));

        f.service->dispose();
        QCOMPARE(run(std::move(second)).outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(run(std::move(other)).outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(run(std::move(last)).outcome, DownloadResult::Outcome::Cancelled);
        // Disposing (the program quitting) keeps each entry's bytes, one partial file per id.
        QStringList partials { DownloadService::partialFileName(u"o"_s), DownloadService::partialFileName(u"x"_s), DownloadService::partialFileName(u"z"_s) };
        // filesIn() lists by name, while the order of the partial names need not follow that of
        // the ids.
        partials.sort();
        QCOMPARE(filesIn(f.downloads()), partials);
        // Exactly the second transfer's bytes: had they been appended to the 10 from the first,
        // the size would be 500010.
        QCOMPARE(QFileInfo(QDir(f.downloads()).filePath(DownloadService::partialFileName(u"x"_s))).size(), 500000);
    }

    void sameFileNameFromTwoTransfers()
    {
        Fixture f;
        // Partial files are named by id and not by the wanted file name, so two transfers heading
        // for "same.exe" do not write into each other's bytes.
        auto stalled = f.service->startDownload(u"a"_s, u"a"_s, u"1"_s, {}, url(u"/files/stall?size=2000000&after=1000"_s), u"same.exe"_s);
        QTRY_COMPARE(filesIn(f.downloads()).size(), 1);
        const DownloadResult done = run(f.service->startDownload(u"b"_s, u"b"_s, u"1"_s, {}, url(u"/files/installers/b.exe?size=3000"_s), u"same.exe"_s));
        QVERIFY(done.ok());
        // Cancelling the other transfer of that name leaves the finished file alone.
        f.service->cancelDownload(u"a"_s);
        QCOMPARE(run(std::move(stalled)).outcome, DownloadResult::Outcome::Cancelled);
        QCOMPARE(filesIn(f.downloads()), QStringList { u"same.exe"_s });
        QFile file(done.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == generated(3000));

        // A later transfer of the name replaces the file whole.
        QVERIFY(run(f.service->startDownload(u"c"_s, u"c"_s, u"1"_s, {}, url(u"/files/installers/c.exe?size=10"_s), u"same.exe"_s)).ok());
        // The new body has 10 bytes against 3000 before, so writing over the old file without
        // cutting it would leave the size at 3000.
        QCOMPARE(QFileInfo(done.filePath).size(), 10);
    }

    void hostileFileNamesLandInTheFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("saved");
        // Each separator becomes one underscore and the dots stay, so the result is a single
        // odd-looking name with no path left in it. A name of dots alone, as in the row further
        // down, cannot stay because it would mean a folder.
        QTest::addRow("parent path") << u"../../outside.exe"_s << u".._.._outside.exe"_s;
        QTest::addRow("absolute path") << u"/tmp/abs.exe"_s << u"_tmp_abs.exe"_s;
        QTest::addRow("dot dot") << u".."_s << u"_"_s;
        QTest::addRow("reserved characters") << u"a<b>c|d?.exe"_s << u"a_b_c_d_.exe"_s;
        // 304 characters shrink to MaxBytes: the stem is cut and the four characters of ".exe"
        // survive, so the file keeps its type.
        QTest::addRow("300 characters") << QString(300, u'x') + u".exe"_s << QString(DownloadFileName::MaxBytes - 4, u'x') + u".exe"_s;
    }

    void hostileFileNamesLandInTheFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, saved);
        Fixture f;
        const DownloadResult result = run(f.service->startDownload(u"n"_s, u"n"_s, u"1"_s, {}, url(u"/files/installers/a.exe?size=100"_s), fileName));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.filePath, f.downloads() + u'/' + saved);
        QCOMPARE(filesIn(f.downloads()), QStringList { saved });
        QVERIFY(!QFile::exists(QDir(f.downloads()).filePath(u"../outside.exe"_s)));
    }

    void unreadableListIsReplacedOnCreation()
    {
        Fixture f;
        // This is valid JSON holding an item without the expected fields, so it is the reading of
        // the item that fails and not the parsing.
        PreferenceStore::instance()->setString(DownloadLists::Downloading, u"[{\"garbage\":true}]"_s);
        auto task = f.service->startDownload(u"u"_s, u"u"_s, u"1"_s, {}, url(u"/files/installers/u.exe?size=100"_s), u"u.exe"_s);
        // read() is used here because it tells an unreadable list, which gives no value, from an
        // empty one; readOrEmpty() would hide the difference.
        const std::optional<QList<DownloadItem>> list = DownloadLists::read(DownloadLists::Downloading);
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first().id, u"u"_s);
        QVERIFY(run(std::move(task)).ok());
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Completed).size(), 1);
    }

    void fullDiskEndsWithoutAPartialFile_data()
    {
        QTest::addColumn<qint64>("head");
        QTest::addColumn<qint64>("tail");
        QTest::addColumn<qint64>("limit");
        // 4 MiB of 16 are allowed, so writing fails while the body is still arriving. The zero
        // tail means the server never pauses.
        QTest::addRow("in the middle of the body") << qint64(16 * 1024 * 1024) << qint64(0) << qint64(4 * 1024 * 1024);
        // The last few kilobytes arrive on their own, well under the file's write buffer: they
        // reach the disk only when the finished file is written out.
        QTest::addRow("tail still in the write buffer") << qint64(1024 * 1024) << qint64(4000) << qint64(1024 * 1024 + 1000);
    }

    void fullDiskEndsWithoutAPartialFile()
    {
        QFETCH(qint64, head);
        QFETCH(qint64, tail);
        QFETCH(qint64, limit);
        Fixture f;
        const QByteArray body = generated(head + tail);
        httplib::Server server;
        server.Get("/d.exe", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(
                std::size_t(body.size()), "application/octet-stream", [&](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    // The pause separates the tail from the head, so the client takes in the last
                    // 4000 bytes alone. In the row without a tail, head equals the body size and
                    // this offset is never asked for.
                    if (qint64(offset) == head) {
                        std::this_thread::sleep_for(300ms);
                    }
                    const qint64 end = qint64(offset) < head ? head : body.size();
                    // Sends up to 64 KiB a call and never crosses from head into tail. With a head
                    // of 1 MiB that makes at least 16 calls before the pause; the last one then
                    // has 4000 bytes to send.
                    return sink.write(body.constData() + offset, std::min<std::size_t>({ length, std::size_t(end - qint64(offset)), 64 * 1024 }));
                });
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread = listenInBackground(server);

        // The file-size limit makes every write past it fail as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        // Only the soft limit is lowered, since an unprivileged process could not raise the hard
        // one again. In the second row it is 1049576: the head of 1048576 fits and the tail breaks
        // off after 1000 bytes.
        limited.rlim_cur = static_cast<rlim_t>(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const DownloadResult result = run(f.service->startDownload(u"d"_s, u"d"_s, u"16 MB"_s, {}, u"http://127.0.0.1:%1/d.exe"_s.arg(port), u"d.exe"_s));
        // The limit holds for the whole process, so it is lifted before any check can return
        // early; otherwise later tests would fail on their own large files.
        setrlimit(RLIMIT_FSIZE, &old);
        server.stop();
        thread.join();

        QCOMPARE(result.outcome, DownloadResult::Outcome::Failed);
        QVERIFY2(result.message.startsWith(u"下载失败: 写入文件失败"_s), qPrintable(result.message));
        QVERIFY(filesIn(f.downloads()).isEmpty());
        QCOMPARE(stored(DownloadLists::Downloading, u"d"_s)->speed, u"Failed: "_s + result.message);
        QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Completed).isEmpty());
    }

    void simultaneousTransfersAllFinish()
    {
        Fixture f;
        std::vector<QCoro::Task<DownloadResult>> tasks;
        for (int i = 0; i < 8; ++i) {
            // All eight are started before any is awaited, and each has its own size and file
            // name.
            tasks.push_back(f.service->startDownload(
                QString::number(i), u"g"_s, u"1"_s, {}, url(u"/files/installers/g%1.exe?size=%2"_s.arg(i).arg(200000 + i)), u"g%1.exe"_s.arg(i)));
        }
        for (auto &task : tasks) {
            QVERIFY(run(std::move(task)).ok());
        }
        QVERIFY(DownloadLists::readOrEmpty(DownloadLists::Downloading).isEmpty());
        // Eight entries mean that no move between the lists was lost. A transfer writing back an
        // older copy of a list would drop what another had just added.
        QCOMPARE(DownloadLists::readOrEmpty(DownloadLists::Completed).size(), 8);
        QCOMPARE(filesIn(f.downloads()).size(), 8);
    }
};

QTEST_GUILESS_MAIN(TestDownloadService)
#include "tst_downloadservice.moc"
