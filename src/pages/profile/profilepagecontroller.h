#pragma once

#include "user.h"
#include "vipservice.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The "我的" section: who is signed in, the account figures, the menu of further screens,
// the theme choice and the About dialog. It reads the sign-in state from the store when it
// opens and when a screen it opened closes with true; a sign-in or sign-out elsewhere shows
// the next time.
class ProfilePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isYouthMode READ isYouthMode WRITE setIsYouthMode NOTIFY isYouthModeChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY accountChanged)
    Q_PROPERTY(User user READ user NOTIFY accountChanged)
    Q_PROPERTY(QString nameLine READ nameLine NOTIFY accountChanged)
    Q_PROPERTY(QString idLine READ idLine NOTIFY accountChanged)
    Q_PROPERTY(QString favoritesText READ favoritesText NOTIFY figuresChanged)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY figuresChanged)
    Q_PROPERTY(QString coinsText READ coinsText NOTIFY figuresChanged)
    // {key, icon, title, subtitle} of the ten menu rows, in order.
    Q_PROPERTY(QVariantList menuRows READ menuRows CONSTANT)
    Q_PROPERTY(QString youthModeSubtitle READ youthModeSubtitle NOTIFY isYouthModeChanged)
    // The brightness the theme sheet shows: the theme's when the sheet last opened.
    Q_PROPERTY(bool themeSheetDark READ themeSheetDark NOTIFY themeSheetDarkChanged)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString supportWebsite READ supportWebsite CONSTANT)

public:
    // Reads the sign-in state at once.
    explicit ProfilePageController(QObject *parent = nullptr);

    // The account number shown to users: id + 100000; text that is no integer as it is.
    [[nodiscard]] static QString formatUserId(const QString &id);
    [[nodiscard]] static QVariantList menuRows();

    [[nodiscard]] bool isYouthMode() const { return m_isYouthMode; }
    void setIsYouthMode(bool youthMode);
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    [[nodiscard]] bool hasUser() const { return m_user.has_value(); }
    [[nodiscard]] User user() const { return m_user.value_or(User()); }
    [[nodiscard]] QString displayName() const { return m_displayName; }
    [[nodiscard]] QString displayIdSource() const { return m_displayIdSource; }
    [[nodiscard]] QString nameLine() const;
    [[nodiscard]] QString idLine() const;
    [[nodiscard]] QString favoritesText() const;
    [[nodiscard]] QString pointsText() const;
    [[nodiscard]] QString coinsText() const;
    [[nodiscard]] QString youthModeSubtitle() const;
    [[nodiscard]] bool themeSheetDark() const { return m_themeSheetDark; }
    [[nodiscard]] static QString supportEmail();
    [[nodiscard]] static QString supportWebsite();

    Q_INVOKABLE void checkLoginStatus();
    Q_INVOKABLE void handleAvatarTap();
    // A tap on the menu row with this key.
    Q_INVOKABLE void openMenuRow(const QString &key);
    // A tap on the theme sheet's option "dark", "light" or "system".
    Q_INVOKABLE void chooseThemeOption(const QString &key);

    QCoro::Task<> refreshVipInfo();

Q_SIGNALS:
    void isYouthModeChanged();
    void accountChanged();
    void figuresChanged();
    void themeOptionsRequested();
    void themeSheetDarkChanged();
    void themeSheetCloseRequested();
    void aboutDialogRequested();

private:
    QCoro::Task<> openAndRecheck(QString name, bool route);

    bool m_isYouthMode = false;
    bool m_signedIn = false;
    bool m_themeSheetDark = true;
    QString m_displayName = QStringLiteral("Lumora用户");
    QString m_displayIdSource;
    std::optional<User> m_user;
    VipService m_vipService;
};
