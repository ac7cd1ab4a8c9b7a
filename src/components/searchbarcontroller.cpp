/*
 * Keeps the state of a search field and passes its actions on to the navigation and the game
 * service. A new text or focus changes only this state and the icon derived from it; a search
 * starts only when the single-shot timer fires with the voice dialog still open.
 */
#include "searchbarcontroller.h"

#include "gameservice.h"
#include "navigation.h"
#include "velarinapp.h"

using namespace Qt::StringLiterals;

SearchBarController::SearchBarController(QObject *parent)
    : QObject(parent)
{
    m_voiceTimer.setSingleShot(true);
    m_voiceTimer.setInterval(VoiceDelayMs);
    connect(&m_voiceTimer, &QTimer::timeout, this, &SearchBarController::finishVoiceSearch);
}

void SearchBarController::setText(const QString &text)
{
    if (text == m_text) {
        return;
    }
    // The icon is derived, so it is compared across the change: "a" to "ab" keeps "clear" and
    // sends no icon signal, "a" to empty sends one.
    const QString before = trailingIcon();
    m_text = text;
    Q_EMIT textChanged();
    if (trailingIcon() != before) {
        Q_EMIT trailingIconChanged();
    }
}

void SearchBarController::setFocused(bool focused)
{
    if (focused == m_focused) {
        return;
    }
    const QString before = trailingIcon();
    m_focused = focused;
    Q_EMIT focusedChanged();
    if (trailingIcon() != before) {
        Q_EMIT trailingIconChanged();
    }
}

QString SearchBarController::trailingIcon() const
{
    if (!m_text.isEmpty()) {
        return u"clear"_s;
    }
    return m_focused ? u"mic"_s : QString();
}

void SearchBarController::openSearchPage()
{
    Navigation::instance()->push(u"SearchPage"_s);
}

void SearchBarController::clearSearch()
{
    // With the field already empty this sends nothing, but the filters are still cleared and the
    // focus still released.
    setText(QString());
    VelarinApp::instance()->gameService()->clearFilters();
    Q_EMIT focusReleased();
}

void SearchBarController::showVoiceSearchDialog()
{
    if (!m_voiceDialogOpen) {
        m_voiceDialogOpen = true;
        Q_EMIT voiceDialogOpenChanged();
    }
    // Starting a running timer restarts it, so a repeated call puts the result off by another full
    // delay.
    m_voiceTimer.start();
}

void SearchBarController::closeVoiceSearchDialog()
{
    m_voiceTimer.stop();
    if (m_voiceDialogOpen) {
        m_voiceDialogOpen = false;
        Q_EMIT voiceDialogOpenChanged();
    }
}

void SearchBarController::finishVoiceSearch()
{
    if (!m_voiceDialogOpen) {
        return;
    }
    closeVoiceSearchDialog();
    const QString heard = u"王者荣耀"_s;
    setText(heard);
    VelarinApp::instance()->gameService()->startSearchGames(heard);
}
