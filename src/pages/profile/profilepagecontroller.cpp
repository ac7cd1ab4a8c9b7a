/*
 * Drives the profile screen: the account header, its figures, the menu and the theme sheet.
 * checkLoginStatus() rebuilds the header from the session token and the stored account record,
 * then starts a refresh from the VIP service that replaces the stored values when it answers. It
 * runs at construction, after the session is restored or signed out, and when an opened page
 * closes with true. Menu keys connect menuRows() with openMenuRow(), so both must change together.
 */
#include "profilepagecontroller.h"

#include "authservice.h"

#include "appsettings.h"
#include "diagnostics.h"
#include "downloadservice.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "thememanager.h"
#include "velarinapp.h"

#include <QJSValue>
#include <QPointer>
#include <QVariantMap>
#include <exception>

using namespace Qt::StringLiterals;

namespace
{
// Shown when signed in without a readable account record.
const QString DefaultName = u"Lumora用户"_s;

// Whether a screen closed with exactly true (results pass through QML on their way back).
bool isTrue(const QVariant &result)
{
    // A result from QML may arrive wrapped as a QJSValue. isBool() is needed because toBool()
    // alone accepts any truthy script value, such as a non-empty string.
    if (result.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue value = result.value<QJSValue>();
        return value.isBool() && value.toBool();
    }
    // The type is tested first, since QVariant would also convert the number 1 or the text "true"
    // to true.
    return result.metaType().id() == QMetaType::Bool && result.toBool();
}
}

ProfilePageController::ProfilePageController(QObject *parent)
    : QObject(parent)
{
    connect(VelarinApp::instance()->downloadService(), &DownloadService::changed, this, &ProfilePageController::figuresChanged);
    // favoritesText() reads the store on each call, so announcing the change is enough; other keys
    // do not affect the figures.
    connect(PreferenceStore::instance(), &PreferenceStore::valueChanged, this, [this](const QString &key) {
        if (key == u"favorites"_s) {
            Q_EMIT figuresChanged();
        }
    });
    // Signed out elsewhere (a 401 noticed by any request, another screen's sign-out): the
    // header must not go on showing the account.
    connect(AuthService::session(), &SessionStore::tokenChanged, this, [this] {
        // Only the step from signed in to signed out is handled here. A sign-in made through the
        // login page is picked up by openAndRecheck().
        if (m_signedIn && !AuthService::isLoggedIn()) {
            checkLoginStatus();
        }
    });
    // The credential store answered after this page was made (it was slow at start-up): the
    // sign-in of the earlier run shows from then on.
    connect(AuthService::session(), &SessionStore::restored, this, &ProfilePageController::checkLoginStatus);
    // Runs after the connections are made, so a session change that follows is not missed.
    checkLoginStatus();
}

// Adds 100000 to a numeric ID, so "42" becomes "100042". Text that is not a number, or a number
// whose sum would overflow, comes back unchanged.
QString ProfilePageController::formatUserId(const QString &id)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    if (!ok || number > std::numeric_limits<qint64>::max() - 100000) {
        return id;
    }
    return QString::number(number + 100000);
}

// The keys are what openMenuRow() compares against; a row whose key has no branch there would do
// nothing when tapped.
QVariantList ProfilePageController::menuRows()
{
    const auto row = [](const QString &key, const QString &icon, const QString &title, const QString &subtitle) {
        return QVariantMap { { u"key"_s, key }, { u"icon"_s, icon }, { u"title"_s, title }, { u"subtitle"_s, subtitle } };
    };
    return {
        row(u"personalInfo"_s, u"person_outline"_s, u"个人信息"_s, u"编辑个人资料和设置"_s),
        row(u"realName"_s, u"verified_user"_s, u"实名认证"_s, u"完成实名认证，保障账户安全"_s),
        row(u"downloads"_s, u"download"_s, u"下载管理"_s, u"查看和管理已下载的游戏"_s),
        row(u"invitation"_s, u"card_giftcard"_s, u"邀请有礼"_s, u"邀请好友注册获得VIP奖励"_s),
        row(u"notifications"_s, u"notifications_none"_s, u"通知设置"_s, u"管理推送通知和提醒"_s),
        row(u"youthMode"_s, u"child_care"_s, u"青少年模式"_s, u"设置使用时长和内容限制"_s),
        row(u"theme"_s, u"palette"_s, u"主题设置"_s, u"个性化界面主题"_s),
        row(u"support"_s, u"help_outline"_s, u"帮助与支持"_s, u"获取帮助和联系客服"_s),
        row(u"moreSettings"_s, u"settings"_s, u"更多设置"_s, u"账号与其他设置"_s),
        row(u"about"_s, u"info_outline"_s, u"关于Lumora游戏平台"_s, u"应用版本和相关信息"_s),
    };
}

void ProfilePageController::setIsYouthMode(bool youthMode)
{
    if (youthMode != m_isYouthMode) {
        m_isYouthMode = youthMode;
        Q_EMIT isYouthModeChanged();
    }
}

QString ProfilePageController::youthModeSubtitle() const
{
    return m_isYouthMode ? u"当前已开启青少年模式"_s : u"设置使用时长和内容限制"_s;
}

QString ProfilePageController::nameLine() const
{
    return m_signedIn ? m_displayName : u"点击登录"_s;
}

// Has three forms: a login hint when signed out, an unknown ID when no record could be read, and
// otherwise the shifted ID, followed by the VIP level while the membership is active.
QString ProfilePageController::idLine() const
{
    if (!m_signedIn) {
        return u"登录后查看个人信息"_s;
    }
    if (m_displayIdSource.isEmpty()) {
        return u"ID: 未知"_s;
    }
    QString line = u"ID: "_s + formatUserId(m_displayIdSource);
    if (m_user && m_user->isVipActive()) {
        line += u" • "_s + m_user->vipLevelText();
    }
    return line;
}

QString ProfilePageController::favoritesText() const
{
    // The number of stored favourites (the list the favourites section shows).
    return QString::number(PreferenceStore::instance()->getStringList(u"favorites"_s).valueOr({}).size());
}

// Falls back to 0 while no account record is held, as coinsText() does.
QString ProfilePageController::pointsText() const
{
    return QString::number(m_user ? m_user->points : 0);
}

QString ProfilePageController::coinsText() const
{
    return QString::number(m_user ? m_user->lumoraCoins : 0);
}

QString ProfilePageController::supportEmail()
{
    return AppSettings::supportEmail();
}

QString ProfilePageController::supportWebsite()
{
    return AppSettings::supportWebsite();
}

void ProfilePageController::checkLoginStatus()
{
    PreferenceStore *store = PreferenceStore::instance();
    const std::optional<QString> token = AuthService::session()->token();
    const PrefValue<QString> stored = store->getString(u"user_data"_s);
    // An empty token counts as signed out, just like a missing one.
    m_signedIn = token && !token->isEmpty();
    // Everything is reset before the record is read, so no name, ID or figure of an earlier
    // account remains when signed out or when the record is unreadable.
    m_displayName = DefaultName;
    m_displayIdSource.clear();
    m_user.reset();
    if (m_signedIn && stored.has()) {
        // An unreadable record leaves the header signed in with the default name and no ID.
        if (std::optional<User> user = User::fromJsonText(stored.value().toUtf8())) {
            m_displayName = user->displayName();
            m_displayIdSource = QString::number(user->id);
            m_user = std::move(user);
        }
    }
    // The stored values are announced first, so the header need not wait for the service.
    Q_EMIT accountChanged();
    Q_EMIT figuresChanged();
    if (m_signedIn) {
        refreshVipInfo();
    }
}

// Replaces the name and account with the service's answer. On an exception or an empty answer the
// values from the stored record stay, and the user sees no message.
QCoro::Task<> ProfilePageController::refreshVipInfo()
{
    QPointer<ProfilePageController> self(this);
    std::optional<User> user;
    try {
        user = co_await m_vipService.getUserVipInfo();
    } catch (const std::exception &e) {
        // Uses no member, because the controller may be gone by the time the failure arrives.
        Diagnostics::line(u"刷新VIP信息失败: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || !user) {
        co_return;
    }
    // The name is read before the next line moves the record away.
    m_displayName = user->displayName();
    m_user = std::move(user);
    Q_EMIT accountChanged();
    Q_EMIT figuresChanged();
}

// Opens a page, waits for it to close and reloads the account if it returned true. The name is
// taken by value because callers pass temporaries that would not outlive the first suspension. The
// flag chooses between a route such as "/login" and a page name.
QCoro::Task<> ProfilePageController::openAndRecheck(QString name, bool route)
{
    QPointer<ProfilePageController> self(this);
    const QVariant result = route ? co_await Navigation::instance()->pushRouteForResult(name) : co_await Navigation::instance()->pushForResult(name);
    // Leaving the page without a result, or with anything but true, keeps the header as it is.
    if (self && isTrue(result)) {
        self->checkLoginStatus();
    }
}

void ProfilePageController::handleAvatarTap()
{
    if (m_signedIn) {
        openAndRecheck(u"PersonalInfoPage"_s, false);
    } else {
        openAndRecheck(u"/login"_s, true);
    }
}

// Opens the target of one menu row; an unknown key does nothing.
void ProfilePageController::openMenuRow(const QString &key)
{
    Navigation *navigation = Navigation::instance();
    if (key == u"personalInfo"_s) {
        // Waits for a result, unlike the plain pushes below, because the personal information page
        // closes with true after a saved edit and the header must then show it.
        openAndRecheck(u"PersonalInfoPage"_s, false);
    } else if (key == u"realName"_s) {
        // Real-name verification is the one row that requires a sign-in here.
        if (m_signedIn) {
            navigation->push(u"RealNameVerificationPage"_s);
        } else {
            MessageQueue::instance()->warning(u"请先登录后再进行实名认证"_s);
        }
    } else if (key == u"downloads"_s) {
        navigation->push(u"DownloadManagerPage"_s);
    } else if (key == u"invitation"_s) {
        navigation->push(u"InvitationRewardsPage"_s);
    } else if (key == u"notifications"_s) {
        navigation->push(u"NotificationSettingsPage"_s);
    } else if (key == u"youthMode"_s) {
        navigation->push(u"YouthModeSettingsPage"_s);
    } else if (key == u"theme"_s) {
        // The sheet shows the theme as it is now and does not follow later changes.
        m_themeSheetDark = ThemeManager::instance()->isDarkMode();
        // The sheet's value is set and announced before the sheet is requested, so it opens with
        // the current theme.
        Q_EMIT themeSheetDarkChanged();
        Q_EMIT themeOptionsRequested();
    } else if (key == u"support"_s) {
        navigation->push(u"SupportPage"_s);
    } else if (key == u"moreSettings"_s) {
        navigation->push(u"MoreSettingsPage"_s);
    } else if (key == u"about"_s) {
        Q_EMIT aboutDialogRequested();
    }
}

void ProfilePageController::chooseThemeOption(const QString &key)
{
    // "system" is shown but not offered yet: choosing it does nothing, the sheet stays.
    if (key != u"dark"_s && key != u"light"_s) {
        return;
    }
    Q_EMIT themeSheetCloseRequested();
    // Only "dark" and "light" get past the check above, so the else branch means light.
    if (key == u"dark"_s) {
        ThemeManager::instance()->setDarkTheme();
    } else {
        ThemeManager::instance()->setLightTheme();
    }
}
