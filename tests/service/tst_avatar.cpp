/*
 * Checks how AvatarPicture turns a reference into an address, loads it and reports status, image
 * and progress, and that avatars and installer downloads follow the same CA setting. Plain HTTP
 * cases run against PictureHost, an httplib server on its own thread; the CA cases use
 * HttpsService. Loading is asynchronous, so a test sets a reference and then lets the event loop
 * run until the status leaves Loading. The API base has to be set before a relative reference is
 * given, since that is what it is resolved against.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "avatarpicture.h"
#include "downloadservice.h"
#include "httpsservice.h"
#include "listen.h"
#include "localservice.h"
#include "testenv.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// Encodes a one-colour square in memory. The side tells the pictures apart: 64 for the good
// routes, 8 for the body of the 404.
std::string pngBytes(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0x00CEC9));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A picture host that answers in the ways a picture address can, and remembers who asked.
class PictureHost
{
public:
    PictureHost()
    {
        // Shared by the three good routes, and the only handler that takes notes, so requests for
        // page.html or missing.png never show up in paths().
        const auto picture = [this](const httplib::Request &req, httplib::Response &res) {
            {
                // Handlers run on the server's threads while the test reads the lists from its
                // own, so both sides take this mutex. It is released before the picture is
                // encoded.
                std::lock_guard lock(m_mutex);
                m_paths.push_back(req.path);
                m_userAgents.push_back(req.get_header_value("User-Agent"));
            }
            res.set_content(pngBytes(64), "image/png");
        };
        m_server.Get("/pic.png", picture);
        m_server.Get("/static/a.png", picture);
        m_server.Get("/api/v1/uploads/a.png", picture);
        m_server.Get("/page.html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<!doctype html><html><body>not a picture</body></html>", "text/html");
        });
        // The body is a valid picture on purpose: the status has to be what makes the load fail.
        m_server.Get("/missing.png", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content(pngBytes(8), "image/png");
        });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        // The system picks a free port, and it is known before the listening thread starts, so
        // origin() is usable once the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
    }
    ~PictureHost()
    {
        // Ends the listening loop; without it join() would wait forever. The join is needed too,
        // as destroying a std::thread that is still joinable terminates the program.
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }
    // Hands out a copy made under the lock, so the caller can compare it while the server keeps
    // running.
    [[nodiscard]] std::vector<std::string> paths()
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    [[nodiscard]] std::vector<std::string> userAgents()
    {
        std::lock_guard lock(m_mutex);
        return m_userAgents;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_userAgents;
};
}

class TestAvatar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picture cached by an earlier test or row could otherwise be shown without a request.
    void init() { AvatarPicture::clearCacheForTesting(); }

    // ORIGIN is a placeholder that fetch() replaces, since the port is known only once the host
    // runs. The path is checked only for rows that end in Ready.
    void fetch_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addRow("absolute address") << u"ORIGIN/pic.png"_s << int(AvatarPicture::Ready) << u"/pic.png"_s;
        QTest::addRow("origin-relative") << u"/static/a.png"_s << int(AvatarPicture::Ready) << u"/static/a.png"_s;
        // Without a leading slash the API base is kept, so uploads/a.png becomes
        // /api/v1/uploads/a.png. The row above has the slash and goes straight to the origin,
        // losing /api/v1.
        QTest::addRow("API-relative") << u"uploads/a.png"_s << int(AvatarPicture::Ready) << u"/api/v1/uploads/a.png"_s;
        QTest::addRow("HTML answer") << u"ORIGIN/page.html"_s << int(AvatarPicture::Error) << QString();
        QTest::addRow("404 with a picture body") << u"ORIGIN/missing.png"_s << int(AvatarPicture::Error) << QString();
        QTest::addRow("nobody listening") << u"http://127.0.0.1:9/pic.png"_s << int(AvatarPicture::Error) << QString();
    }

    void fetch()
    {
        QFETCH(QString, reference);
        QFETCH(int, status);
        QFETCH(QString, path);
        TestEnv env;
        PictureHost host;
        AppSettings::setApiBaseForTesting(host.origin() + u"/api/v1"_s);
        AvatarPicture picture;
        QSignalSpy progress(&picture, &AvatarPicture::progressChanged);
        picture.setReference(reference.replace(u"ORIGIN"_s, host.origin()));
        // No event loop has run since setReference, so Loading must be set before that call
        // returns.
        QCOMPARE(picture.status(), AvatarPicture::Loading);
        QTRY_VERIFY(picture.status() != AvatarPicture::Loading);
        QCOMPARE(int(picture.status()), status);
        if (status == AvatarPicture::Ready) {
            QCOMPARE(picture.image().size(), QSize(64, 64));
            QCOMPARE(picture.progress(), 1.0);
            // Comparing the whole list also proves that there was exactly one request.
            QCOMPARE(host.paths(), std::vector<std::string> { path.toStdString() });
            QCOMPARE(host.userAgents(), std::vector<std::string> { "Lumora-App/1.0" });
        } else {
            QVERIFY(picture.image().isNull());
        }
    }

    // A service with its own CA, over HTTPS: the avatar picture and an installer download are
    // trusted exactly as the API is, whether the setting names the CA file or holds its PEM
    // text, and both resolve a path against the API's origin. Without the setting neither
    // trusts the service.
    void httpsTrustsWhatTheApiTrusts_data()
    {
        QTest::addColumn<bool>("installer");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("trusted");
        QTest::addRow("avatar, CA file path") << false << u"path"_s << true;
        QTest::addRow("avatar, PEM text") << false << u"text"_s << true;
        QTest::addRow("avatar, no extra CA") << false << QString() << false;
        QTest::addRow("installer, CA file path") << true << u"path"_s << true;
        QTest::addRow("installer, PEM text") << true << u"text"_s << true;
        QTest::addRow("installer, no extra CA") << true << QString() << false;
    }

    void httpsTrustsWhatTheApiTrusts()
    {
        QFETCH(bool, installer);
        QFETCH(QString, setting);
        QFETCH(bool, trusted);
        TestEnv env;
        HttpsService https;
        QVERIFY(https.start());
        QFile ca(https.caFile());
        QVERIFY(ca.open(QIODevice::ReadOnly));
        const QByteArray pem = ca.readAll();
        // The same variable takes either a file path or the PEM text. For an empty setting neither
        // branch runs, and the service's CA stays unknown to the client.
        if (setting == u"path"_s) {
            qputenv("LUMORA_EXTRA_CA_CERT", QFile::encodeName(https.caFile()));
        } else if (setting == u"text"_s) {
            qputenv("LUMORA_EXTRA_CA_CERT", pem);
        }
        // A guard, because a failed check returns from the slot early, and the variable would then
        // leak into the following rows.
        const auto unset = qScopeGuard([] {
            qunsetenv("LUMORA_EXTRA_CA_CERT");
            // An encrypted connection left in the client's cache is torn down only at exit,
            // after the objects it reports to.
            ApiClient::instance()->network()->clearConnectionCache();
            DownloadService::resetInstanceForTesting();
        });

        if (installer) {
            // Starts each installer row with a new instance, so nothing carries over from one made
            // under another CA setting.
            DownloadService::resetInstanceForTesting();
            const QString address = DownloadService::resolveAddress(u"/files/installers/tls.exe?size=200000"_s);
            QCOMPARE(address, AppSettings::apiOrigin() + u"/files/installers/tls.exe?size=200000"_s);
            const DownloadResult result = QCoro::waitFor(DownloadService::instance()->startDownload(u"t"_s, u"t"_s, u"200 KB"_s, {}, address, u"tls.exe"_s));
            // Without the CA the download has to fail outright, not finish with a warning.
            QVERIFY2(result.ok() == trusted, qPrintable(result.message));
            if (trusted) {
                QFile file(result.filePath);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                QCOMPARE(bytes.size(), 200000);
                // The service's installer bytes: byte i is (i * 131 + 7) mod 256.
                QCOMPARE(bytes.at(199999), char((199999 * 131 + 7) & 0xFF));
            }
        } else {
            AvatarPicture picture;
            picture.setReference(u"/images/games/1/icon.svg"_s);
            // Checked before waiting, so the address must be resolved within setReference and be
            // the same whether or not the service is trusted.
            QCOMPARE(picture.url(), QUrl(AppSettings::apiOrigin() + u"/images/games/1/icon.svg"_s));
            QTRY_VERIFY(picture.status() != AvatarPicture::Loading);
            QCOMPARE(picture.status(), trusted ? AvatarPicture::Ready : AvatarPicture::Error);
            QCOMPARE(picture.image().isNull(), !trusted);
        }
    }

    // Goes from a loaded picture to a failing address and then to no reference at all.
    void changingTheReferenceDropsTheOldPicture()
    {
        TestEnv env;
        PictureHost host;
        AvatarPicture picture;
        picture.setReference(host.origin() + u"/pic.png"_s);
        QTRY_COMPARE(picture.status(), AvatarPicture::Ready);
        picture.setReference(host.origin() + u"/page.html"_s);
        // Checked without running the event loop in between: the old image must go at once, not
        // when the new load ends, or it would be shown for the wrong reference.
        QVERIFY(picture.image().isNull());
        QTRY_COMPARE(picture.status(), AvatarPicture::Error);
        picture.setReference(QString());
        // An empty reference goes to Null directly, with no Loading step to wait for and no trace
        // of the earlier Error.
        QCOMPARE(picture.status(), AvatarPicture::Null);
    }
};

QTEST_MAIN(TestAvatar)
#include "tst_avatar.moc"
