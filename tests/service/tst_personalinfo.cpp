/*
 * Uploads avatar pictures through the personal info controller and checks the request sent, the
 * message shown and the picture kept. Tests that need the raw request or a chosen answer run
 * against UploadHost, a small HTTP server on its own thread, and the others use the local service
 * after a real phone sign-in. Each test sets up server, token and stored account first, waits
 * until the controller has loaded, clears the message queue and then uploads. Results are read
 * from the queue, the controller and the stored account.
 */
#include "apiclient.h"
#include "appsettings.h"
#include "avatarpicture.h"
#include "listen.h"
#include "localservice.h"
#include "messagequeue.h"
#include "personalinfocontroller.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
// The avatar is empty here, while UploadHost answers /auth/me with a path, so a test can tell that
// the account was loaded from the service.
const char *AccountJson = R"({"id":7,"username":"xinghe","nickname":"星河","phone":"13800138000","avatar":""})";

// Stands in for the service: answers the avatar upload as told and keeps what it received.
class UploadHost
{
public:
    // One record for each upload request. The name, type and content fields describe the first
    // file part and stay empty when the request has none, so fileCount has to be checked along
    // with them.
    struct Received
    {
        std::string authorization;
        std::string contentType;
        size_t fileCount = 0;
        size_t fieldCount = 0;
        std::string fieldName;
        std::string fileName;
        std::string partType;
        std::string content;
    };

    UploadHost(int status, std::string body, std::string type = "application/json")
    {
        // The handler runs on a server thread after the constructor has returned, so the answer is
        // captured by value. The lock is held for the whole handler, which means a record is
        // stored before its answer goes out and is there once the upload has finished.
        m_server.Put("/api/v1/users/me/avatar", [this, status, body, type](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            Received r;
            r.authorization = req.get_header_value("Authorization");
            r.contentType = req.get_header_value("Content-Type");
            r.fileCount = req.files.size();
            r.fieldCount = req.params.size();
            if (!req.files.empty()) {
                // The key is the form field's name and the value is the part itself, with its own
                // file name, type and content.
                const auto &[name, file] = *req.files.begin();
                r.fieldName = name;
                r.fileName = file.filename;
                r.partType = file.content_type;
                r.content = file.content;
            }
            m_received.push_back(r);
            res.status = status;
            res.set_content(body, type.c_str());
        });
        // The same account is given under both "user" and "data". Its avatar differs from the one
        // in AccountJson.
        m_server.Get("/api/v1/auth/me", [](const httplib::Request &, httplib::Response &res) {
            const std::string user = R"({"id":7,"username":"xinghe","nickname":"星河","avatar":"/uploads/avatars/1.jpg"})";
            res.set_content(R"({"success":true,"user":)" + user + R"(,"data":)" + user + "}", "application/json");
        });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        // The port must be known before apiBase() is used, and binding before the thread starts
        // makes it available when the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = listenInBackground(m_server);
    }
    // Joining waits for the server thread before the members are destroyed, because the upload
    // handler uses the mutex and the list of records. A thread still joinable at its destruction
    // would terminate the process.
    ~UploadHost()
    {
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] QString apiBase() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_port); }
    // Returns a copy made under the lock, so the test can read it without holding the mutex.
    [[nodiscard]] std::vector<Received> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Guards m_received, which is written on the server's threads and read on the test's thread.
    std::mutex m_mutex;
    std::vector<Received> m_received;
};

// Encodes a plain 48 x 48 picture in memory. The format name picks the encoder, so a test can have
// real PNG or JPEG bytes without a fixture file, and the size is recognised again when the
// uploaded picture is shown.
QByteArray pictureBytes(const char *format)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0x6C5CE7));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The file is closed when it leaves scope, so the bytes are written out before the caller uses the
// path. The path is valid only as long as the temporary directory object lives.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Needs a started service, because the code is read from it directly after it has been requested.
// The account from the login answer is stored next to the token, which gives storedAvatar()
// something to read.
QString signIn(TestEnv &env, const QString &phone)
{
    QCoro::waitFor(ApiClient::instance()->post(u"/auth/send-code"_s, { { u"phone"_s, phone }, { u"type"_s, u"login"_s } }, AuthMode::None));
    const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
    const ApiResponse login
        = QCoro::waitFor(ApiClient::instance()->post(u"/auth/phone-login"_s, { { u"phone"_s, phone }, { u"code"_s, code } }, AuthMode::None));
    const QString token = login.text(QLatin1StringView("token"));
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(login.value(QLatin1StringView("user")).toObject()).toJson()));
    return token;
}

// A missing preference, invalid JSON or an account without the field each give an empty string, so
// an empty result does not tell these cases apart.
QString storedAvatar()
{
    return QJsonDocument::fromJson(PreferenceStore::instance()->getString(u"user_data"_s).valueOr({}).toUtf8()).object().value(u"avatar"_s).toString();
}
}

class TestPersonalInfoService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multipartAsReceived()
    {
        TestEnv env;
        UploadHost host(200, R"({"success":true,"message":"头像上传成功"})");
        AppSettings::setApiBaseForTesting(host.apiBase());
        SessionStore::instance()->setToken(u"tok-123"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(AccountJson));
        QTemporaryDir dir;
        // A PNG: the part is declared a JPEG whatever the picture is.
        const QByteArray bytes = pictureBytes("PNG");
        // The blank and the Chinese characters check that the file name arrives unchanged as
        // UTF-8.
        const QString path = writeFile(dir, u"我的 头像.png"_s, bytes);

        PersonalInfoController controller;
        // Loading has to be over before the queue is cleared, otherwise a message from the load
        // could be taken for one from the upload.
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QCoro::waitFor(controller.uploadAvatar(path));

        const auto received = host.received();
        QCOMPARE(received.size(), size_t(1));
        const UploadHost::Received &r = received.front();
        QCOMPARE(r.authorization, std::string("Bearer tok-123"));
        QVERIFY(QByteArray::fromStdString(r.contentType).startsWith("multipart/form-data; boundary="));
        QCOMPARE(r.fileCount, size_t(1));
        QCOMPARE(r.fieldCount, size_t(0));
        QCOMPARE(r.fieldName, std::string("avatar"));
        QCOMPARE(QString::fromStdString(r.fileName), u"我的 头像.png"_s);
        QCOMPARE(r.partType, std::string("image/jpeg"));
        // The bytes must arrive exactly as they are in the file, so a picture that was encoded
        // again on the way would fail here.
        QCOMPARE(QByteArray::fromStdString(r.content), bytes);

        QCOMPARE(MessageQueue::instance()->texts().first(), u"头像上传成功"_s);
        // The page loads the account again and shows the service's new picture.
        QTRY_COMPARE(controller.user().avatar, u"/uploads/avatars/1.jpg"_s);
    }

    // Each row gives the server's answer and the start of the message expected for it. The rows
    // with status 200 show that the status alone does not make a success: the body has to be JSON
    // and report one.
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addRow("refused with a message") << 200 << uR"({"success":false,"message":"图片太大"})"_s << u"application/json"_s
                                                << u"头像上传失败: 图片太大"_s;
        QTest::addRow("refused without a message") << 200 << uR"({"success":false})"_s << u"application/json"_s << u"头像上传失败: 未知错误"_s;
        // For another status the message is built from the status and the raw body, here "413 -
        // too large", and JSON bodies are not unpacked either, as the next row shows.
        QTest::addRow("other status shows the body") << 413 << u"too large"_s << u"text/plain"_s << u"头像上传失败: 413 - too large"_s;
        QTest::addRow("500 with JSON") << 500 << uR"({"error":"x"})"_s << u"application/json"_s << uR"(头像上传失败: 500 - {"error":"x"})"_s;
        // The expected text stops after the colon because outcomes() compares only the beginning,
        // which leaves the detail that follows open.
        QTest::addRow("200 that is not JSON") << 200 << u"<html>ok</html>"_s << u"text/html"_s << u"头像上传失败: the answer is not JSON: "_s;
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, message);
        TestEnv env;
        UploadHost host(status, body.toStdString(), type.toStdString());
        AppSettings::setApiBaseForTesting(host.apiBase());
        SessionStore::instance()->setToken(u"t"_s);
        PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(AccountJson));
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"a.jpg"_s, pictureBytes("JPG"));
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QCoro::waitFor(controller.uploadAvatar(path));
        QCOMPARE(MessageQueue::instance()->texts().size(), 1);
        QVERIFY2(MessageQueue::instance()->text().startsWith(message), qPrintable(MessageQueue::instance()->text()));
        QCOMPARE(MessageQueue::instance()->color(), MessageQueue::colorFor(MessageQueue::Failure));
        // Failure messages have to be selectable, so that the user can copy the reason.
        QVERIFY(MessageQueue::instance()->isSelectable());
    }

    void badPicturesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("empty file") << QByteArray();
        // 50 * 1024 * 1024 is 52428800 bytes, none of which form a picture.
        QTest::addRow("50 MB") << QByteArray(50 * 1024 * 1024, '\xFF');
        QTest::addRow("not a picture") << QByteArray("just some text, not a picture\n");
    }

    // Runs against the local service rather than UploadHost, so the refusal is not scripted. Both
    // the stored account and the controller must keep the avatar they had before, and exactly one
    // message may appear.
    void badPicturesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        TestEnv env;
        env.startService();
        QVERIFY(!signIn(env, u"13700137000"_s).isEmpty());
        const QString avatarBefore = storedAvatar();
        QTemporaryDir dir;
        // Each row's bytes are written under a .jpg name, so the extension gives no hint that the
        // content is bad.
        const QString path = writeFile(dir, u"picture.jpg"_s, bytes);
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QCoro::waitFor(controller.uploadAvatar(path));
        QCOMPARE(MessageQueue::instance()->texts().size(), 1);
        QVERIFY2(MessageQueue::instance()->text().startsWith(u"头像上传失败: "_s), qPrintable(MessageQueue::instance()->text()));
        QVERIFY(MessageQueue::instance()->isSelectable());
        QCOMPARE(storedAvatar(), avatarBefore);
        QCOMPARE(controller.user().avatar, avatarBefore);
    }

    void uploadedPictureIsShown()
    {
        TestEnv env;
        env.startService();
        QVERIFY(!signIn(env, u"13700137000"_s).isEmpty());
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"me.jpg"_s, pictureBytes("JPG"));
        PersonalInfoController controller;
        QTRY_VERIFY(controller.loaded());
        MessageQueue::instance()->clear();
        QCoro::waitFor(controller.uploadAvatar(path));
        QCOMPARE(MessageQueue::instance()->texts().first(), u"头像上传成功"_s);
        // The new avatar arrives with a reload after the upload, so it is waited for. Once the
        // controller has it, the stored account must hold the same value.
        QTRY_VERIFY(!controller.user().avatar.isEmpty());
        QCOMPARE(storedAvatar(), controller.user().avatar);

        // Without clearing the cache, the picture could be shown without being loaded through its
        // reference.
        AvatarPicture::clearCacheForTesting();
        AvatarPicture picture;
        picture.setReference(controller.user().avatar);
        QTRY_COMPARE(picture.status(), AvatarPicture::Ready);
        // The size matches pictureBytes(), which shows that the uploaded picture came back and
        // could be decoded.
        QCOMPARE(picture.image().size(), QSize(48, 48));
    }
};

QTEST_MAIN(TestPersonalInfoService)
#include "tst_personalinfo.moc"
