// Renders named screens to PNG, each in a fresh process with its own temporary state folder,
// against the local service started in-process.
//
//   lumora-screens --out DIR [--jobs N] [--list] [NAME...]
//
// A scene is scenes/NAME.qml. Its leading comment lines configure it:
//   // size: 1600x1000        window size (default 1600x1000)
//   // delay: 2500            the latest moment for the picture, in milliseconds after the window shows
//   // settle-after: 1200     the earliest moment: for screens whose own timed steps pause in between
//   // settle: off            the subject is in motion by design: taken as soon as the scene root's
//                             `ready` is true, or at `delay` when it has none
//   // pref: KEY=TYPE:VALUE   a stored preference before the screen opens (TYPE: text, bool, int, double, list)
//   // light: true            the light theme
//   // signin: PHONE          signed in as PHONE through the local service (token and account stored)
//   // realname: NAME ID      then verified with this legal name and identity number
// The scene's root object is pushed as the first screen of the real window.
// LUMORA_SCREENS_SIZE=WxH renders every scene named at that size instead (pair it with its own --out).
//
// The picture is taken once the window has come to rest: no finite animation, transition or
// Behavior running, no picture or Loader loading, the navigation stack not busy, no popup coming
// or going, no busy indicator spinning, no request to the service in flight, no timer of the
// scene file running, and the scene root's optional `ready` property true. That state has to
// hold over two frames in a row, or for a while in which no frame comes. Endless animations
// (the VIP ring) never end, so they do not count. A scene that has not come to rest by its
// delay is taken all the same, with a line saying what it was still waiting for.
//
// A warning from QML while a scene renders fails that scene: it is a fault of the screen.
#include "apiclient.h"
#include "appsettings.h"
#include "localservice.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "startup.h"
#include "thememanager.h"

#include <QColor>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCore/private/qabstractanimation_p.h>
#include <QtQml/qqml.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// How long the window may stay without a new frame before a quiet moment counts as rest.
constexpr int QuietMs = 100;
// Below 1: animations run faster (see renderScene).
constexpr qreal AnimationSlowdown = 0.25;
// A scene process that has not ended by then is stuck.
constexpr int SceneTimeoutMs = 120000;

struct Scene
{
    QString name;
    QSize size { 1600, 1000 };
    int delayMs = 1500;
    int settleAfterMs = 0;
    bool settle = true;
    QStringList prefs;
    bool light = false;
    QString signinPhone;
    QString realName;
    QString idNumber;
};

// The scene being rendered in this process, for the warning lines.
QString g_sceneName;
std::atomic<int> g_qmlWarnings { 0 };
QtMessageHandler g_defaultHandler = nullptr;

bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return false;
    }
    const QLatin1StringView category(context.category ? context.category : "");
    if (category == "qml"_L1 || category == "js"_L1 || category.startsWith("qt.qml"_L1)) {
        return true;
    }
    const QLatin1StringView file(context.file ? context.file : "");
    if (file.endsWith(".qml"_L1) || file.startsWith("qrc:"_L1)) {
        return true;
    }
    // The engine's own complaints ("QQmlComponent: Component is not ready") name no file.
    return message.startsWith("QQml"_L1) || message.contains(".qml"_L1) || message.contains("qrc:"_L1) || message.contains("Cannot instantiate"_L1);
}

// Keyring, network and GL noise is printed and passes; anything QML says fails the scene.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!isQmlWarning(type, context, message)) {
        g_defaultHandler(type, context, message);
        return;
    }
    ++g_qmlWarnings;
    const QString line = u"SCENE %1 QML warning: %2\n"_s.arg(g_sceneName, qFormatLogMessage(type, context, message));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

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
    SessionStore::instance()->setToken(token);
    PreferenceStore::instance()->setString(u"user_data"_s, QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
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
        } else if (key == u"settle-after"_s) {
            scene.settleAfterMs = value.toInt();
        } else if (key == u"settle"_s) {
            scene.settle = value != u"off"_s;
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

// What a class of object can tell about motion and loading. Most of these classes are private
// to Qt Quick, so they are recognised by name and read through their properties.
enum class Kind { Other, Animation, Transition, Behavior, StackView, Popup, BusyIndicator, Flickable, Timer };

struct ClassTraits
{
    Kind kind = Kind::Other;
    // A "status" enumeration with a Loading value (Image, AnimatedImage, Loader, AvatarPicture).
    int statusProperty = -1;
    int loadingValue = -1;
};

const ClassTraits &traitsOf(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, ClassTraits> cache;
    if (const auto it = cache.constFind(meta); it != cache.constEnd()) {
        return *it;
    }
    const auto inherits = [meta](const char *name) {
        for (const QMetaObject *m = meta; m; m = m->superClass()) {
            if (qstrcmp(m->className(), name) == 0) {
                return true;
            }
        }
        return false;
    };
    ClassTraits traits;
    if (inherits("QQuickAbstractAnimation")) {
        traits.kind = Kind::Animation;
    } else if (inherits("QQuickTransition")) {
        traits.kind = Kind::Transition;
    } else if (inherits("QQuickBehavior")) {
        traits.kind = Kind::Behavior;
    } else if (inherits("QQuickStackView")) {
        traits.kind = Kind::StackView;
    } else if (inherits("QQuickPopup")) {
        traits.kind = Kind::Popup;
    } else if (inherits("QQuickBusyIndicator")) {
        traits.kind = Kind::BusyIndicator;
    } else if (inherits("QQuickFlickable")) {
        traits.kind = Kind::Flickable;
    } else if (inherits("QQmlTimer")) {
        traits.kind = Kind::Timer;
    }
    const int status = meta->indexOfProperty("status");
    if (status >= 0 && meta->property(status).isEnumType()) {
        bool known = false;
        const int loading = meta->property(status).enumerator().keyToValue("Loading", &known);
        if (known) {
            traits.statusProperty = status;
            traits.loadingValue = loading;
        }
    }
    return *cache.insert(meta, traits);
}

// A Behavior's animation reports no running state of its own; it runs while the property has
// not yet reached the value the Behavior is heading for. Interpolated numbers and colours may
// land a rounding step away from it.
bool sameValue(const QVariant &current, const QVariant &target)
{
    if (current.metaType() == QMetaType::fromType<QColor>() && target.metaType() == QMetaType::fromType<QColor>()) {
        const QColor a = current.value<QColor>();
        const QColor b = target.value<QColor>();
        constexpr float step = 1.5F / 255.F;
        return std::abs(a.redF() - b.redF()) <= step && std::abs(a.greenF() - b.greenF()) <= step && std::abs(a.blueF() - b.blueF()) <= step
            && std::abs(a.alphaF() - b.alphaF()) <= step;
    }
    bool currentIsNumber = false;
    bool targetIsNumber = false;
    const double a = current.toDouble(&currentIsNumber);
    const double b = target.toDouble(&targetIsNumber);
    if (currentIsNumber && targetIsNumber) {
        return std::abs(a - b) <= 1e-6 * std::max({ 1.0, std::abs(a), std::abs(b) });
    }
    return current == target;
}

bool isShown(const QQuickItem *item)
{
    if (!item->isVisible()) {
        return false;
    }
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0) {
            return false;
        }
    }
    return true;
}

QString describe(const QObject *object)
{
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) {
        text += u" \""_s + object->objectName() + u'"';
    }
    if (const QQmlContext *context = qmlContext(object)) {
        text += u" in "_s + context->baseUrl().fileName();
    }
    return text;
}

struct WindowState
{
    // Empty when the window is at rest; otherwise the first thing still moving or loading.
    QString pending;
    // The scene root's `ready`, true when it has none.
    bool ready = true;
    bool hasReady = false;
};

// Walks every object of the window: the item tree (the popup overlay included) and each item's
// own objects (animations, timers, controllers), which are its QObject children.
WindowState inspect(QQuickWindow *window, const QUrl &sceneUrl, bool motion)
{
    WindowState state;
    QObject *sceneRoot = nullptr;
    std::vector<QObject *> todo { window, window->contentItem() };
    QSet<QObject *> seen;
    const auto note = [&state](const QString &what) {
        if (state.pending.isEmpty()) {
            state.pending = what;
        }
    };
    while (!todo.empty()) {
        QObject *object = todo.back();
        todo.pop_back();
        if (!object || seen.contains(object)) {
            continue;
        }
        seen.insert(object);
        for (QObject *child : object->children()) {
            todo.push_back(child);
        }
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems()) {
                todo.push_back(child);
            }
        }
        const QQmlContext *context = qmlContext(object);
        if (!sceneRoot && context && context->contextObject() == object && context->baseUrl() == sceneUrl) {
            sceneRoot = object;
        }
        if (!motion || !state.pending.isEmpty()) {
            continue;
        }
        const ClassTraits &traits = traitsOf(object->metaObject());
        if (traits.statusProperty >= 0 && object->metaObject()->property(traits.statusProperty).read(object).toInt() == traits.loadingValue) {
            note(describe(object) + u" loading"_s);
        }
        switch (traits.kind) {
        case Kind::Animation:
            if (object->property("running").toBool() && !object->property("paused").toBool() && object->property("loops").toInt() > 0) {
                note(describe(object) + u" running"_s);
            }
            break;
        case Kind::Transition:
            if (object->property("running").toBool()) {
                note(describe(object) + u" running"_s);
            }
            break;
        case Kind::Behavior: {
            const QVariant target = object->property("targetValue");
            const auto property = object->property("targetProperty").value<QQmlProperty>();
            if (object->property("enabled").toBool() && target.isValid() && property.isValid() && !sameValue(property.read(), target)) {
                note(describe(object) + u" on "_s + property.name() + u" animating"_s);
            }
            break;
        }
        case Kind::StackView:
            if (object->property("busy").toBool()) {
                note(describe(object) + u" busy"_s);
            }
            break;
        case Kind::Popup:
            if (object->property("visible").toBool() != object->property("opened").toBool()) {
                note(describe(object) + u" opening or closing"_s);
            }
            break;
        case Kind::BusyIndicator:
            if (object->property("running").toBool() && isShown(qobject_cast<QQuickItem *>(object))) {
                note(describe(object) + u" spinning"_s);
            }
            break;
        case Kind::Flickable:
            if (object->property("moving").toBool()) {
                note(describe(object) + u" moving"_s);
            }
            break;
        case Kind::Timer:
            // The timers of scene files (a scene may load another) are their steps still to
            // come; the screens' own timers are clocks and count-downs, part of the picture.
            if (context && context->baseUrl().toString().startsWith(u"qrc:/scenes/"_s) && object->property("running").toBool()) {
                note(describe(object) + u" of the scene running"_s);
            }
            break;
        case Kind::Other:
            break;
        }
    }
    if (motion && state.pending.isEmpty()) {
        // Requests to the service (answers and avatar pictures) go through one shared manager,
        // whose replies are its children.
        const auto replies = ApiClient::instance()->network()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (const QNetworkReply *reply : replies) {
            if (reply->isRunning()) {
                note(u"request "_s + reply->url().path());
                break;
            }
        }
    }
    if (sceneRoot) {
        const QVariant ready = sceneRoot->property("ready");
        state.hasReady = ready.isValid();
        state.ready = !state.hasReady || ready.toBool();
    }
    if (motion && !state.ready) {
        note(u"the scene's ready"_s);
    }
    return state;
}

// Takes the picture once the window has come to rest (see the top of this file) or at the
// scene's deadline.
class Capture
{
public:
    Capture(QQuickWindow *window, const Scene &scene, const QUrl &sceneUrl, const QString &path)
        : m_window(window)
        , m_scene(scene)
        , m_sceneUrl(sceneUrl)
        , m_path(path)
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(QuietMs);
        m_deadline.setSingleShot(true);
        // frameSwapped comes from the render thread; the checks read the items on this one.
        QObject::connect(
            m_window, &QQuickWindow::frameSwapped, m_window,
            [this] {
                onFrame();
            },
            Qt::QueuedConnection);
        QObject::connect(&m_quiet, &QTimer::timeout, m_window, [this] {
            onQuiet();
        });
        QObject::connect(&m_deadline, &QTimer::timeout, m_window, [this] {
            onDeadline();
        });
    }

    // Call right before the window shows: the delay counts from there.
    void start()
    {
        m_clock.start();
        m_deadline.start(std::max(0, m_scene.delayMs));
    }

    [[nodiscard]] int result() const { return m_result; }

private:
    [[nodiscard]] bool pastSettleAfter() const { return m_clock.elapsed() >= std::min(m_scene.settleAfterMs, m_scene.delayMs); }

    void onFrame()
    {
        ++m_frames;
        if (m_taken) {
            return;
        }
        m_quiet.start();
        if (!m_scene.settle) {
            const WindowState state = inspect(m_window, m_sceneUrl, false);
            if (state.hasReady && state.ready) {
                take({});
            }
            return;
        }
        if (!pastSettleAfter() || !inspect(m_window, m_sceneUrl, true).pending.isEmpty()) {
            m_calmFrames = 0;
            return;
        }
        if (++m_calmFrames >= 2) {
            take({});
        }
    }

    void onQuiet()
    {
        if (m_taken || m_frames == 0) {
            return;
        }
        if (m_scene.settle && pastSettleAfter() && inspect(m_window, m_sceneUrl, true).pending.isEmpty()) {
            take({});
            return;
        }
        // Nothing draws while a request or a timer is outstanding, so keep looking.
        m_quiet.start();
    }

    void onDeadline()
    {
        if (m_taken) {
            return;
        }
        QString pending;
        if (m_scene.settle) {
            pending = pastSettleAfter() ? inspect(m_window, m_sceneUrl, true).pending : u"the settle-after time"_s;
        } else if (!inspect(m_window, m_sceneUrl, false).ready) {
            pending = u"the scene's ready"_s;
        }
        take(pending);
    }

    void take(const QString &pending)
    {
        m_taken = true;
        m_quiet.stop();
        m_deadline.stop();
        if (!pending.isEmpty()) {
            std::fprintf(stderr, "SCENE %s not settled after %d ms (waiting for %s)\n", qPrintable(m_scene.name), m_scene.delayMs, qPrintable(pending));
        }
        const QImage image = m_window->grabWindow();
        m_result = image.save(m_path) ? 0 : 1;
        std::printf("%s %s (%lld ms)\n", m_result == 0 ? "wrote" : "FAILED", qPrintable(m_path), static_cast<long long>(m_clock.elapsed()));
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QQuickWindow *m_window;
    const Scene &m_scene;
    QUrl m_sceneUrl;
    QString m_path;
    QElapsedTimer m_clock;
    QTimer m_quiet;
    QTimer m_deadline;
    int m_frames = 0;
    int m_calmFrames = 0;
    bool m_taken = false;
    int m_result = 1;
};

// Xvfb rests its pointer at the middle of the screen, where a window of the screen's size
// always has something under it: the picture would catch whatever hover colour sits there.
// The pointer is sent to a corner, and the pointer events the display sends on its own are
// kept from the window, so that no scene is drawn hovered.
class PointerShield : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            return event->spontaneous() || QObject::eventFilter(watched, event);
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

int renderScene(const QString &name, const QString &outDir)
{
    g_sceneName = name;
    g_defaultHandler = qInstallMessageHandler(messageHandler);
    Scene scene = readScene(name);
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

    // Every finite animation, transition and Behavior runs four times as fast: the picture is
    // taken once they have ended, and each frame drawn on the way costs the software renderer
    // tens of milliseconds, so this spares most of a scene's frames. Timers (the scene's own,
    // the program's delays) and the settle-after time keep their real length.
    QUnifiedTimer::instance()->setSlowModeEnabled(true);
    QUnifiedTimer::instance()->setSlowdownFactor(AnimationSlowdown);

    int rc = 1;
    {
        const QUrl sceneUrl(u"qrc:/scenes/%1.qml"_s.arg(name));
        QQmlApplicationEngine engine;
        QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, sceneUrl } });
        if (!window) {
            return 1;
        }
        window->setMinimumSize(QSize(100, 100));
        // One scene at the other widths the layout is checked at, without a copy of the scene.
        if (const QStringList wh = qEnvironmentVariable("LUMORA_SCREENS_SIZE").split(u'x'); wh.size() == 2 && wh[0].toInt() > 0) {
            scene.size = QSize(wh[0].toInt(), wh[1].toInt());
        }
        window->resize(scene.size);
        PointerShield shield;
        window->installEventFilter(&shield);
        if (QScreen *screen = window->screen()) {
            QCursor::setPos(screen, screen->geometry().bottomRight());
        }
        Capture capture(window, scene, sceneUrl, QDir(outDir).filePath(name + u".png"_s));
        capture.start();
        window->show();
        QGuiApplication::exec();
        rc = capture.result();
    }
    // After the engine is gone, so that warnings of the screens' teardown count too.
    service.stop();
    if (g_qmlWarnings > 0) {
        std::fprintf(stderr, "SCENE %s failed: %d QML warning(s)\n", qPrintable(name), g_qmlWarnings.load());
        return 2;
    }
    return rc;
}

// Runs each scene in a child process, `jobs` at once, starting the next as soon as any ends.
int renderAll(const QStringList &names, const QString &outDir, int jobs)
{
    struct Running
    {
        QString name;
        QTemporaryDir state;
        QProcess child;
        QTimer timeout;
    };
    QEventLoop loop;
    std::vector<std::unique_ptr<Running>> running;
    // Ended children stay until the end: each is still inside its own signal when it ends.
    std::vector<std::unique_ptr<Running>> ended;
    QStringList failed;
    qsizetype next = 0;
    std::function<void()> startMore;
    const auto end = [&](Running *r, bool ok) {
        if (!ok) {
            failed.append(r->name);
            std::fprintf(stderr, "scene %s failed (%s)\n", qPrintable(r->name),
                r->child.error() == QProcess::FailedToStart         ? qPrintable(u"could not start: "_s + r->child.errorString())
                    : r->child.exitStatus() == QProcess::NormalExit ? qPrintable(u"exit code %1"_s.arg(r->child.exitCode()))
                                                                    : "crashed or killed");
        }
        const auto it = std::find_if(running.begin(), running.end(), [r](const auto &p) {
            return p.get() == r;
        });
        ended.push_back(std::move(*it));
        running.erase(it);
        startMore();
    };
    startMore = [&] {
        while (static_cast<int>(running.size()) < jobs && next < names.size()) {
            auto r = std::make_unique<Running>();
            Running *p = r.get();
            p->name = names[next++];
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"LUMORA_STATE_DIR"_s, p->state.path() + u"/state"_s);
            env.insert(u"LUMORA_DOWNLOADS_DIR"_s, p->state.path() + u"/downloads"_s);
            p->child.setProcessEnvironment(env);
            p->child.setProcessChannelMode(QProcess::ForwardedChannels);
            QObject::connect(&p->child, &QProcess::finished, &loop, [&end, p](int exitCode, QProcess::ExitStatus status) {
                p->timeout.stop();
                end(p, status == QProcess::NormalExit && exitCode == 0);
            });
            QObject::connect(&p->child, &QProcess::errorOccurred, &loop, [&end, p](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart) {
                    p->timeout.stop();
                    end(p, false);
                }
            });
            p->timeout.setSingleShot(true);
            QObject::connect(&p->timeout, &QTimer::timeout, &loop, [p] {
                std::fprintf(stderr, "scene %s takes too long\n", qPrintable(p->name));
                p->child.kill();
            });
            running.push_back(std::move(r));
            p->timeout.start(SceneTimeoutMs);
            p->child.start(QCoreApplication::applicationFilePath(), { u"--scene"_s, p->name, u"--out"_s, outDir });
        }
        if (running.empty()) {
            loop.quit();
        }
    };
    QTimer::singleShot(0, &loop, startMore);
    loop.exec();
    std::printf("%d scenes, %d failed%s\n", static_cast<int>(names.size()), static_cast<int>(failed.size()),
        failed.isEmpty() ? "" : qPrintable(u": "_s + failed.join(u' ')));
    return failed.isEmpty() ? 0 : 1;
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
    // Much of a scene's time is waiting for its screen to come to rest, so a few run at once,
    // the slowest first so that none of them is left running alone at the end.
    QHash<QString, int> delays;
    for (const QString &name : std::as_const(names)) {
        delays.insert(name, readScene(name).delayMs);
    }
    std::stable_sort(names.begin(), names.end(), [&delays](const QString &a, const QString &b) {
        return delays.value(a) > delays.value(b);
    });
    return renderAll(names, outDir, std::max(1, parser.value(u"jobs"_s).toInt()));
}
