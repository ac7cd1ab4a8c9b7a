/*
 * Checks a game's web address and passes it to the platform's opener, logging each attempt. Every
 * failed check sets the error message and returns, so the close timer starts only after the opener
 * has reported success.
 */
#include "onlinegamepagecontroller.h"

#include "diagnostics.h"
#include "platform.h"

#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

OnlineGamePageController::OnlineGamePageController(QObject *parent)
    : QObject(parent)
{
}

void OnlineGamePageController::setGame(const Game &game)
{
    if (game == m_game) {
        return;
    }
    m_game = game;
    Q_EMIT gameChanged();
}

void OnlineGamePageController::setErrorMessage(const QString &message)
{
    if (message != m_errorMessage) {
        m_errorMessage = message;
        Q_EMIT errorMessageChanged();
    }
}

void OnlineGamePageController::openInBrowser()
{
    const QString address = m_game.onlineGameUrlText();
    if (address.isEmpty()) {
        Diagnostics::line(u"游戏链接为空或null"_s);
        setErrorMessage(u"游戏链接无效"_s);
        return;
    }
    Diagnostics::line(u"尝试打开URL: "_s + address);

    // Strict parsing rejects malformed addresses that the default tolerant mode would try to
    // repair.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        const QString error = url.errorString().isEmpty() ? u"无效的地址"_s : url.errorString();
        Diagnostics::line(u"打开浏览器时出错: "_s + error);
        setErrorMessage(u"打开游戏失败: "_s + error);
        return;
    }
    // The address comes from the server: only web addresses go to the launcher, never a
    // file or another program's scheme.
    const QString scheme = url.scheme().toLower();
    // An address with the right scheme but no host is refused as well, and openUrl() is then never
    // reached.
    const bool webAddress = (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
    if (!webAddress || !Platform::openUrl(url)) {
        Diagnostics::line(u"无法启动URL: "_s + address);
        setErrorMessage(u"无法打开游戏链接"_s);
        return;
    }
    Diagnostics::line(u"成功打开浏览器"_s);
    // With this as the context object, the pending call is dropped if the controller is destroyed
    // first.
    QTimer::singleShot(CloseDelayMs, this, &OnlineGamePageController::closeRequested);
}
