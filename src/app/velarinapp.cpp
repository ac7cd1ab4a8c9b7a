/*
 * Holds the process-wide root object through which QML reaches the shared services, the title and
 * the support contacts. The game and authentication services are built on first request and kept
 * in members, so later reads return the same pointer, as their CONSTANT properties require.
 */
#include "velarinapp.h"

#include "appsettings.h"
#include "authservice.h"
#include "downloadservice.h"
#include "gameservice.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

namespace
{
VelarinApp *s_instance = nullptr;
}

VelarinApp *VelarinApp::instance()
{
    if (!s_instance) {
        s_instance = new VelarinApp;
    }
    return s_instance;
}

VelarinApp *VelarinApp::create(QQmlEngine *, QJSEngine *)
{
    VelarinApp *app = instance();
    // Keeps the QML engine from deleting the root that s_instance refers to.
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

void VelarinApp::resetInstanceForTesting()
{
    delete s_instance;
    // Cleared so that the next instance() builds a new root instead of returning the deleted one.
    s_instance = nullptr;
}

VelarinApp::VelarinApp(QObject *parent)
    : QObject(parent)
{
}

GameService *VelarinApp::gameService()
{
    if (!m_gameService) {
        // The member is set before the calls below, so a request for the service made during them
        // gets this object, not a second one.
        m_gameService = new GameService(this);
        // The last good catalogue is shown at once; the main frame's load replaces it.
        m_gameService->loadCachedGames();
        m_gameService->watchReachability();
    }
    return m_gameService;
}

AuthService *VelarinApp::authService()
{
    if (!m_authService) {
        m_authService = new AuthService(this);
    }
    return m_authService;
}

DownloadService *VelarinApp::downloadService()
{
    return DownloadService::instance();
}

QString VelarinApp::title() const
{
    return u"Lumora游戏平台"_s;
}

QString VelarinApp::supportEmail() const
{
    return AppSettings::supportEmail();
}

QString VelarinApp::supportWebsite() const
{
    return AppSettings::supportWebsite();
}
