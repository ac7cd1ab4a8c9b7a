#include "startup.h"

#include "authservice.h"
#include "diagnostics.h"
#include "preferencestore.h"
#include "secretfieldaccessible.h"
#include "sessionstore.h"
#include "thememanager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace Startup
{
void configureApplication()
{
    QGuiApplication::setApplicationName(u"Lumora游戏平台"_s);
    QGuiApplication::setApplicationDisplayName(u"Lumora游戏平台"_s);
    QGuiApplication::setOrganizationName(u"Lumora"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(u"Material"_s);
    // The icon font travels inside the program so that a Windows build has it too.
    QFontDatabase::addApplicationFont(u":/qt/qml/Lumora/assets/fonts/MaterialIcons-Regular.ttf"_s);
    // Before any window: a password field must never be met with the interface that reads it out.
    SecretFieldAccessible::install();
}

void openSharedState()
{
    PreferenceStore::instance();
    // The sign-in token's one read of the credential store starts here, before the window
    // exists: it has the whole splash screen to answer, and nothing waits for it but the
    // requests that need the token.
    (void)AuthService::session();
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
    if (!initialProperties.isEmpty()) {
        engine.setInitialProperties(initialProperties);
    }
    engine.load(QUrl(u"qrc:/qt/qml/Lumora/app/Main.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        return nullptr;
    }
    return qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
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
    window->show();
    window->raise();
    window->requestActivate();
}
}
