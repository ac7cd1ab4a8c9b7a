#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class GameService;
class AuthService;
class DownloadService;

Q_MOC_INCLUDE("gameservice.h")
Q_MOC_INCLUDE("authservice.h")
Q_MOC_INCLUDE("downloadservice.h")

// The application root: hands out the services that several screens share. Each is created
// when a screen first asks for it and lives as long as the root; the download service is the
// process-wide one.
class VelarinApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(GameService *gameService READ gameService CONSTANT)
    Q_PROPERTY(AuthService *authService READ authService CONSTANT)
    Q_PROPERTY(DownloadService *downloadService READ downloadService CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString supportWebsite READ supportWebsite CONSTANT)

public:
    static VelarinApp *instance();
    static VelarinApp *create(QQmlEngine *, QJSEngine *);
    // Tears the root down (tests start each case from a fresh root).
    static void resetInstanceForTesting();

    [[nodiscard]] GameService *gameService();
    [[nodiscard]] AuthService *authService();
    [[nodiscard]] DownloadService *downloadService();
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString supportEmail() const;
    [[nodiscard]] QString supportWebsite() const;

private:
    explicit VelarinApp(QObject *parent = nullptr);
    GameService *m_gameService = nullptr;
    AuthService *m_authService = nullptr;
};
