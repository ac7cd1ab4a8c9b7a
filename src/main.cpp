#include "appsettings.h"
#include "diagnostics.h"
#include "preferencestore.h"
#include "thememanager.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

using namespace Qt::StringLiterals;

namespace
{
// Centres the window on the display under the pointer (the primary display when none is).
void placeWindow(QQuickWindow *window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    window->setWindowStates(Qt::WindowNoState);
    const QSize size(1600, 1000);
    window->setMinimumSize(QSize(1200, 800));
    if (screen) {
        window->setScreen(screen);
        const QRect area = screen->availableGeometry();
        QRect rect(QPoint(0, 0), size);
        rect.moveCenter(area.center());
        window->setGeometry(rect);
    } else {
        window->resize(size);
    }
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"Lumora游戏平台"_s);
    QGuiApplication::setApplicationDisplayName(u"Lumora游戏平台"_s);
    QGuiApplication::setOrganizationName(u"Lumora"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(u"Material"_s);
    QFontDatabase::addApplicationFont(u":/qt/qml/Lumora/assets/fonts/MaterialIcons-Regular.ttf"_s);

    // The store is opened before any screen exists, so the first read of any screen sees it.
    PreferenceStore::instance();
    ThemeManager::instance();

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(
        &engine,
        &QQmlApplicationEngine::objectCreationFailed,
        &app,
        [] {
            QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
    engine.load(QUrl(u"qrc:/qt/qml/Lumora/app/Main.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window) {
        placeWindow(window);
        window->show();
        window->raise();
        window->requestActivate();
    }
    return QGuiApplication::exec();
}
