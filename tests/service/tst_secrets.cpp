// A whole session against the local service (sign-in, real-name check, a download, feedback,
// sign-out), after which neither the sign-in token nor the identity number appears in any file
// under the state or downloads folders, in any console line or in any message shown.
#include "authservice.h"
#include "diagnostics.h"
#include "downloadservice.h"
#include "gameservice.h"
#include "localservice.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "realnameverificationpagecontroller.h"
#include "sessionstore.h"
#include "supportpagecontroller.h"
#include "testenv.h"
#include "tst_authservice_fake.h"
#include "velarinapp.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountTest;

namespace
{
// Everything Qt itself would print (warnings of the network stack, QML, the keychain).
QStringList s_qtMessages;
// Qt calls the message handler on the thread that logs, which need not be the test's own, so
// appends are made under this lock.
QMutex s_qtMessagesMutex;
QtMessageHandler s_previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // The inner block gives the lock up before the message is passed on. QMutex is not
        // recursive: if the previous handler logged something itself while the lock was held,
        // keepMessage would wait for itself.
        QMutexLocker lock(&s_qtMessagesMutex);
        s_qtMessages.append(text);
    }
    s_previousHandler(type, context, text);
}

// The forms a secret could take on disk: as typed (UTF-8) and as Qt keeps text (UTF-16).
QList<QByteArray> forms(const QString &secret)
{
    // size() counts 16-bit units, hence the doubling: an 18-digit number is looked for as 18 bytes
    // and as 36. The UTF-16 bytes are in the machine's own order, and QByteArray copies them.
    return { secret.toUtf8(), QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2) };
}

// Gives the names of the files that hold the secret in either form. An empty list means that every
// file found was opened and searched, since one that cannot be opened is listed too and so fails
// the test.
QStringList filesHolding(const QString &dir, const QString &secret)
{
    QStringList found;
    // Without Hidden the iterator would pass over dot files, a likely place for stored state.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            found.append(file.fileName() + u" (unreadable)"_s);
            continue;
        }
        const QByteArray bytes = file.readAll();
        for (const QByteArray &form : forms(secret)) {
            if (bytes.contains(form)) {
                found.append(file.fileName());
                // One form is enough; going on could list the same file twice.
                break;
            }
        }
    }
    return found;
}
}

class SecretsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionLeavesNoSecretBehind()
    {
        TestEnv env;
        const QString base = env.startService();
        // The installer's path starts at the root of the server, so the path of the API address is
        // cut off and scheme, host and port are kept.
        const QString origin = QUrl(base).adjusted(QUrl::RemovePath).toString();
        const QString phone = u"13600136900"_s;
        const QString idNumber = u"110105199003071239"_s;
        // Both captures start before the first request, so that lines written during the sign-in
        // are searched as well.
        Diagnostics::startCapture();
        s_previousHandler = qInstallMessageHandler(keepMessage);

        // Sign in with the code the service sent.
        AuthService *auth = VelarinApp::instance()->authService();
        QVERIFY(await(auth->sendVerificationCode(phone)).value(u"success"_s).toBool());
        const QString code = QString::fromStdString(env.service()->lastSmsCode(phone.toStdString()));
        QVERIFY(await(auth->phoneLogin(phone, code)).value(u"success"_s).toBool());
        const QString token = SessionStore::instance()->token().value_or(QString());
        // An empty token is contained in every text, and a very short one could turn up by chance
        // in the installer's bytes; either would make the searches below meaningless.
        QVERIFY(token.size() >= 16);

        // The real-name check.
        RealNameVerificationPageController realName;
        await(realName.loadVerificationStatusTask());
        realName.setName(u"张三"_s);
        realName.setIdNumber(idNumber);
        await(realName.submitVerificationTask());
        // Shows that the number really went through the check. Had the form been refused, finding
        // no trace of it later would prove little.
        QVERIFY(realName.isVerified());

        // The server's permission, then the installer itself.
        const QVariantMap allowed = await(VelarinApp::instance()->gameService()->downloadGame(1));
        QVERIFY2(allowed.value(u"success"_s).toBool(), qPrintable(allowed.value(u"message"_s).toString()));
        const DownloadResult saved = await(DownloadService::instance()->startDownload(
            u"secret-run"_s, u"游戏"_s, u"1 MB"_s, QString(), origin + u"/files/installers/game.exe?size=100000"_s, u"game.exe"_s));
        QVERIFY2(saved.ok(), qPrintable(saved.message));

        // Feedback, sent with the token.
        SupportPageController support;
        support.setName(u"张三"_s);
        support.setEmail(u"zhang@example.com"_s);
        support.setSubject(u"下载速度"_s);
        support.setDescription(u"下载速度很慢，请检查一下服务器的状态。"_s);
        QVERIFY(support.validate());
        await(support.submit());
        // Earlier steps may have queued messages of their own, so this one is looked for among
        // them all.
        QVERIFY(MessageQueue::instance()->texts().contains(u"反馈提交成功，感谢您的支持！"_s));

        // The folders are read after the sign-out and after the download service and the store
        // have been reset, so the search sees what a finished run leaves behind. The local copy of
        // the token outlives the sign-out.
        auth->logout();
        QVERIFY(!AuthService::isLoggedIn());
        DownloadService::resetInstanceForTesting();
        TestEnv::reopenStore();

        qInstallMessageHandler(s_previousHandler);
        const QStringList lines = Diagnostics::stopCapture();
        const QString console = (lines + s_qtMessages).join(u'\n');
        const QString shown = MessageQueue::instance()->texts().join(u'\n');
        for (const QString &secret : { token, idNumber }) {
            // A failed check names the kind of secret and not its value, which would otherwise
            // land in the test log.
            const QString what = secret == token ? u"token"_s : u"identity number"_s;
            QVERIFY2(!console.contains(secret), qPrintable(u"console shows the "_s + what));
            QVERIFY2(!shown.contains(secret), qPrintable(u"a message shows the "_s + what));
            for (const QString &dir : { env.stateDir(), env.downloadsDir() }) {
                const QStringList files = filesHolding(dir, secret);
                QVERIFY2(files.isEmpty(), qPrintable(what + u" in "_s + files.join(u", "_s)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(SecretsTest)
#include "tst_secrets.moc"
