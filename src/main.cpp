/*
 * Builds the application before the QML engine, loads the main window through Startup, and ends
 * with exit code 1 when no window comes back.
 */
#include "startup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Startup::configureApplicationForSplash();

    QQmlApplicationEngine engine;
    QQuickWindow *window = Startup::loadMainWindow(engine);
    if (!window) {
        return 1;
    }
    Startup::showMainWindow(window);
    return Startup::exec();
}
