// Renders named screens to PNG, each in a fresh process with its own temporary state folder,
// against the local service started in-process.
//
//   lumora-screens --out DIR [--jobs N] [--list] [NAME...]
//
// A scene is scenes/NAME.qml. Its leading comment lines configure it:
//   // size: 1600x1000        window size (default 1600x1000)
//   // delay: 2500            milliseconds after the window shows before the picture
//   // pref: KEY=TYPE:VALUE   a stored preference before the screen opens (TYPE: text, bool, int, double, list)
//   // light: true            the light theme
//   // signin: PHONE          signed in as PHONE through the local service (token and account stored)
//   // realname: NAME ID      then verified with this legal name and identity number
// The scene's root object is pushed as the first screen of the real window.
#include "appsettings.h"
#include "localservice.h"
#include "preferencestore.h"
#include "startup.h"
#include "thememanager.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
struct Scene
{
    QString name;
    QSize size { 1600, 1000 };
    int delayMs = 1500;
    QStringList prefs;
    bool light = false;
    QString signinPhone;
    QString realName;
    QString idNumber;
};

// One blocking request to the local service; the scene is prepared before any window exists.
QJsonObject request(QNetworkAccessManager &nam, const QString &method, const QString &url, const QJsonObject &body, const QString &token)
{
    QNetworkRequest req { QUrl(url) };
    req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    if (!token.isEmpty()) {
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QNetworkReply *reply = method == u"GET"_s ? nam.get(req) : nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

bool signIn(LocalService &service, const Scene &scene)
{
    QNetworkAccessManager nam;
    const QString base = QString::fromStdString(service.apiBase());
    request(nam, u"POST"_s, base + u"/auth/send-code"_s, { { u"phone"_s, scene.signinPhone }, { u"type"_s, u"login"_s } }, {});
    const QString code = QString::fromStdString(service.lastSmsCode(scene.signinPhone.toStdString()));
    QJsonObject login = request(nam, u"POST"_s, base + u"/auth/phone-login"_s, { { u"phone"_s, scene.signinPhone }, { u"code"_s, code } }, {});
    const QString token = login.value(u"token"_s).toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "sign-in for the scene failed\n");
        return false;
    }
    QJsonObject user = login.value(u"user"_s).toObject();
    if (!scene.idNumber.isEmpty()) {
        request(nam, u"POST"_s, base + u"/realname/verify"_s, { { u"realName"_s, scene.realName }, { u"idNumber"_s, scene.idNumber } }, token);
        const QJsonObject me = request(nam, u"GET"_s, base + u"/auth/me"_s, {}, token);
        if (me.value(u"user"_s).isObject()) {
            user = me.value(u"user"_s).toObject();
        }
    }
    PreferenceStore *store = PreferenceStore::instance();
    store->setString(PreferenceStore::TokenKey, token);
    store->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
    return true;
}

Scene readScene(const QString &name)
{
    Scene scene;
    scene.name = name;
    QFile file(u":/scenes/%1.qml"_s.arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return scene;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(u"//"_s)) {
            break;
        }
        const QString body = line.mid(2).trimmed();
        const qsizetype colon = body.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString key = body.left(colon).trimmed();
        const QString value = body.mid(colon + 1).trimmed();
        if (key == u"size"_s) {
            const QStringList wh = value.split(u'x');
            if (wh.size() == 2) {
                scene.size = QSize(wh[0].toInt(), wh[1].toInt());
            }
        } else if (key == u"delay"_s) {
            scene.delayMs = value.toInt();
        } else if (key == u"pref"_s) {
            scene.prefs.append(value);
        } else if (key == u"light"_s) {
            scene.light = value == u"true"_s;
        } else if (key == u"signin"_s) {
            scene.signinPhone = value;
        } else if (key == u"realname"_s) {
            const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() == 2) {
                scene.realName = parts[0];
                scene.idNumber = parts[1];
            }
        }
    }
    return scene;
}

void applyPref(const QString &spec)
{
    // KEY=TYPE:VALUE
    const qsizetype eq = spec.indexOf(u'=');
    const qsizetype colon = spec.indexOf(u':', eq);
    if (eq < 0 || colon < 0) {
        return;
    }
    const QString key = spec.left(eq);
    const QString type = spec.mid(eq + 1, colon - eq - 1);
    const QString value = spec.mid(colon + 1);
    PreferenceStore *store = PreferenceStore::instance();
    if (type == u"text"_s) {
        store->setString(key, value);
    } else if (type == u"bool"_s) {
        store->setBool(key, value == u"true"_s);
    } else if (type == u"int"_s) {
        store->setInt(key, value.toLongLong());
    } else if (type == u"double"_s) {
        store->setDouble(key, value.toDouble());
    } else if (type == u"list"_s) {
        store->setStringList(key, value.split(u',', Qt::SkipEmptyParts));
    }
}

QStringList allScenes()
{
    QStringList names;
    QDirIterator it(u":/scenes"_s, { u"*.qml"_s }, QDir::Files);
    while (it.hasNext()) {
        names.append(QFileInfo(it.next()).completeBaseName());
    }
    names.sort();
    return names;
}

int renderScene(const QString &name, const QString &outDir)
{
    const Scene scene = readScene(name);
    LocalService service(LocalService::Options {});
    if (service.start() < 0) {
        std::fprintf(stderr, "local service did not start\n");
        return 1;
    }
    AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));
    for (const QString &pref : scene.prefs) {
        applyPref(pref);
    }
    if (scene.light) {
        PreferenceStore::instance()->setBool(u"app_theme"_s, false);
    }
    if (!scene.signinPhone.isEmpty() && !signIn(service, scene)) {
        return 1;
    }
    ThemeManager::instance();

    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, QUrl(u"qrc:/scenes/%1.qml"_s.arg(name)) } });
    if (!window) {
        return 1;
    }
    window->setMinimumSize(QSize(100, 100));
    window->resize(scene.size);
    window->show();
    int rc = 1;
    QTimer::singleShot(scene.delayMs, window, [&] {
        const QImage image = window->grabWindow();
        const QString path = QDir(outDir).filePath(name + u".png"_s);
        rc = image.save(path) ? 0 : 1;
        std::printf("%s %s\n", rc == 0 ? "wrote" : "FAILED", qPrintable(path));
        QCoreApplication::quit();
    });
    QGuiApplication::exec();
    service.stop();
    return rc;
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Startup::configureApplication();

    QCommandLineParser parser;
    parser.addOption({ u"out"_s, u"folder for the pictures"_s, u"dir"_s, u"screens"_s });
    parser.addOption({ u"scene"_s, u"render one scene in this process"_s, u"name"_s });
    parser.addOption({ u"list"_s, u"list the scenes"_s });
    parser.addOption({ u"jobs"_s, u"scenes rendered at once"_s, u"n"_s, u"1"_s });
    parser.addPositionalArgument(u"names"_s, u"scenes to render (default: all)"_s);
    parser.process(app);

    const QString outDir = parser.value(u"out"_s);
    QDir().mkpath(outDir);

    if (parser.isSet(u"list"_s)) {
        for (const QString &name : allScenes()) {
            std::printf("%s\n", qPrintable(name));
        }
        return 0;
    }
    if (parser.isSet(u"scene"_s)) {
        return renderScene(parser.value(u"scene"_s), outDir);
    }

    QStringList names = parser.positionalArguments();
    if (names.isEmpty()) {
        names = allScenes();
    }
    // Most of a scene's time is its wait before the picture, so a few run at once.
    const int jobs = std::max(1, parser.value(u"jobs"_s).toInt());
    int failures = 0;
    struct Running
    {
        QString name;
        std::unique_ptr<QTemporaryDir> state;
        std::unique_ptr<QProcess> child;
    };
    std::vector<Running> running;
    const auto finish = [&](Running &r) {
        if (!r.child->waitForFinished(120000) || r.child->exitStatus() != QProcess::NormalExit || r.child->exitCode() != 0) {
            r.child->kill();
            r.child->waitForFinished();
            std::fprintf(stderr, "scene %s failed\n", qPrintable(r.name));
            ++failures;
        }
    };
    for (const QString &name : names) {
        if (static_cast<int>(running.size()) >= jobs) {
            finish(running.front());
            running.erase(running.begin());
        }
        Running r { name, std::make_unique<QTemporaryDir>(), std::make_unique<QProcess>() };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LUMORA_STATE_DIR"_s, r.state->path() + u"/state"_s);
        env.insert(u"LUMORA_DOWNLOADS_DIR"_s, r.state->path() + u"/downloads"_s);
        r.child->setProcessEnvironment(env);
        r.child->setProcessChannelMode(QProcess::ForwardedChannels);
        r.child->start(QCoreApplication::applicationFilePath(), { u"--scene"_s, name, u"--out"_s, outDir });
        running.push_back(std::move(r));
    }
    for (Running &r : running) {
        finish(r);
    }
    std::printf("%d scenes, %d failed\n", static_cast<int>(names.size()), failures);
    return failures == 0 ? 0 : 1;
}
