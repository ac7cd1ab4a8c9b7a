/*
 * Keeps the selected section in step with the pager and starts the catalogue load once. A tap
 * stores the index and requests a jump; a page reported by the pager is stored without one.
 */
#include "mainpagecontroller.h"

#include "diagnostics.h"
#include "gameservice.h"
#include "velarinapp.h"

#include <QTimer>

using namespace Qt::StringLiterals;

MainPageController::MainPageController(QObject *parent)
    : QObject(parent)
{
    // Properties from QML are set after construction; the opening line is written once they are.
    QTimer::singleShot(0, this, [this] {
        if (!m_initialised) {
            m_initialised = true;
            Diagnostics::line(u"DEBUG: MainPage初始化，青少年模式: "_s + (m_isYouthMode ? u"true"_s : u"false"_s));
        }
    });
}

void MainPageController::setIsYouthMode(bool youthMode)
{
    if (m_isYouthMode != youthMode) {
        m_isYouthMode = youthMode;
        Q_EMIT isYouthModeChanged();
    }
}

void MainPageController::onItemTapped(int index)
{
    if (index == m_selectedIndex || index < 0 || index > 3) {
        return;
    }
    m_selectedIndex = index;
    // Both signals go out after the index is stored, so a pager reporting the same page back
    // changes nothing in onPageChanged().
    Q_EMIT selectedIndexChanged();
    Q_EMIT jumpRequested(index);
}

void MainPageController::onPageChanged(int index)
{
    if (index != m_selectedIndex && index >= 0 && index <= 3) {
        m_selectedIndex = index;
        Q_EMIT selectedIndexChanged();
    }
}

void MainPageController::onFirstFrame()
{
    // The frame may arrive before the constructor's queued call; whichever runs first writes the
    // line, and the flag silences the other.
    if (!m_initialised) {
        m_initialised = true;
        Diagnostics::line(u"DEBUG: MainPage初始化，青少年模式: "_s + (m_isYouthMode ? u"true"_s : u"false"_s));
    }
    if (m_loadStarted) {
        return;
    }
    m_loadStarted = true;
    Diagnostics::line(u"DEBUG: 开始加载游戏数据"_s);
    VelarinApp::instance()->gameService()->loadGames();
}
