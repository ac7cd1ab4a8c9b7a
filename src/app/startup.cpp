#include "startup.h"

#include "apptheme.h"
#include "authservice.h"
#include "diagnostics.h"
#include "memory.h"
#include "preferencestore.h"
#include "secretfieldaccessible.h"
#include "sessionstore.h"
#include "thememanager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
bool isSoftwareRasteriser(const QByteArray &renderer)
{
    // Mesa's llvmpipe and softpipe (and its older swrast), and Windows' own OpenGL without a driver.
    for (const char *name : { "llvmpipe", "softpipe", "Software Rasterizer", "GDI Generic" }) {
        if (renderer.contains(name)) {
            return true;
        }
    }
    return false;
}
}

namespace Startup
{
void chooseRenderer()
{
    // An explicit choice (the user's, or a test's backend other than the default) stands, and
    // a platform without windows on a display has no frames to pace.
    const QString platform = QGuiApplication::platformName();
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")
        || QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL || platform == u"offscreen"_s || platform == u"minimal"_s) {
        return;
    }
#if QT_CONFIG(opengl)
    // When the CPU rasterises OpenGL (a machine or a remote session without a GPU driver), Qt
    // Quick's own software renderer is the better painter: it redraws only what changed, where
    // OpenGL redraws the whole window on every frame (a third of a core at rest on the home
    // page, whose carousel turns every 4 s, against a few per cent), it compiles no shaders and
    // keeps no textures of glyphs (about 60 MiB less at rest), and its text is the platform's
    // hinted text. What it cannot draw (shader effects) the program does not use. Direct3D,
    // Windows' default, is not asked: a machine without a GPU has its own software device there.
    if (isSoftwareRasteriser(openGLRenderer())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
#endif
}

QByteArray openGLRenderer()
{
#if QT_CONFIG(opengl)
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        return {};
    }
    const QByteArray renderer(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return renderer;
#else
    return {};
#endif
}

void configureApplication()
{
    configureApplicationForSplash();
    addBundledFonts();
}

void configureApplicationForSplash()
{
    chooseRenderer();
    QGuiApplication::setApplicationName(u"Lumora游戏平台"_s);
    QGuiApplication::setApplicationDisplayName(u"Lumora游戏平台"_s);
    QGuiApplication::setOrganizationName(u"Lumora"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(u"Material"_s);
    // Plain Text items too (they do not inherit the window's font): with the default family their
    // Chinese glyphs come through a fallback face of the same font collection, opened and mapped
    // a second time, a few MiB resident per weight.
    QGuiApplication::setFont(QFont(AppTheme::fontFamily()));
    // Before any window: a password field must never be met with the interface that reads it out.
    SecretFieldAccessible::install();
}

void addBundledFonts()
{
    static bool added = false;
    if (added) {
        return;
    }
    added = true;
    // The icon font travels inside the program so that a Windows build has it too.
    QFontDatabase::addApplicationFont(u":/qt/qml/Lumora/assets/fonts/MaterialIcons-Regular.ttf"_s);
}

void openSharedState()
{
    PreferenceStore::instance();
    ThemeManager::instance();
}

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, const QVariantMap &initialProperties)
{
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, QCoreApplication::instance(),
        [] {
            QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
    QVariantMap properties = initialProperties;
    const bool splash = !properties.contains(u"startUrl"_s);
    if (splash) {
        properties.insert(u"themed"_s, false);
    }
    engine.setInitialProperties(properties);
    engine.load(QUrl(u"qrc:/qt/qml/Lumora/app/Main.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && splash) {
        // Sent from the render thread where frames are drawn on one: queued to the window's.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window] {
                window->setProperty("themed", true);
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return window;
}

int exec()
{
    const int code = QGuiApplication::exec();
    if (!AuthService::session()->waitForCredentialWrites(std::chrono::seconds(5))) {
        qCWarning(lcApp) << "credential store did not confirm the last sign-in change before exit";
    }
    return code;
}

void showMainWindow(QQuickWindow *window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    window->setWindowStates(Qt::WindowNoState);
    const QSize size(1600, 1000);
    window->setMinimumSize(QSize(1200, 800));
    window->setTitle(u"Lumora游戏平台"_s);
    if (screen) {
        window->setScreen(screen);
        QRect rect(QPoint(0, 0), size);
        rect.moveCenter(screen->availableGeometry().center());
        window->setGeometry(rect);
    } else {
        window->resize(size);
    }
    // What the splash screen does not draw with comes once it is on screen: the icon font (the
    // splash shows no symbol), the preference store (a database and its library; the splash
    // reads no setting), and the sign-in token's one read of the credential store, which brings
    // up the secret service's client and its thread. The token still has the whole splash
    // screen to answer, and nothing waits for it but the requests that need it (which start
    // the read themselves if they come first).
    QObject::connect(
        window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
        [] {
            addBundledFonts();
            openSharedState();
            (void)AuthService::session();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    releaseMemoryAtRest(window);
    window->show();
    window->raise();
    window->requestActivate();
}

void releaseMemoryAtRest(QQuickWindow *window)
{
    // Building a screen, reading the catalogue and drawing leave freed memory with the
    // allocator; once the window has drawn nothing for a moment (an animation ended, a screen
    // settled) it goes back to the system. The carousel's pauses bring a call every few
    // seconds that finds almost nothing to do, a walk over the free lists.
    auto *still = new QTimer(window);
    still->setSingleShot(true);
    still->setInterval(1500);
    QObject::connect(still, &QTimer::timeout, still, &Platform::releaseFreeMemory);
    // Sent from the render thread: queued to the timer's.
    QObject::connect(window, &QQuickWindow::frameSwapped, still, qOverload<>(&QTimer::start));
}
}
