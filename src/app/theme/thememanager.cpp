/*
 * Keeps the one shared theme choice: a flag that starts dark, is read from the preference store
 * once the event loop runs, and is written back by the setters. themeChanged tells QML to read
 * currentTheme again.
 */
#include "thememanager.h"

#include "preferencestore.h"

#include <QJSEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
ThemeManager *s_instance = nullptr;
const QString ThemeKey = u"app_theme"_s;
}

ThemeManager *ThemeManager::instance()
{
    if (!s_instance) {
        s_instance = new ThemeManager;
    }
    return s_instance;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *)
{
    ThemeManager *manager = instance();
    // Without this the QML engine would own the manager and delete it while s_instance still
    // points to it.
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void ThemeManager::resetInstanceForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
{
    // The stored choice is applied after the first frames, which are always dark.
    QTimer::singleShot(0, this, &ThemeManager::loadTheme);
}

const ThemeData &ThemeManager::currentTheme() const
{
    return m_isDarkMode ? AppTheme::darkTheme() : AppTheme::lightTheme();
}

void ThemeManager::loadTheme()
{
    // With no stored value the theme stays dark.
    m_isDarkMode = PreferenceStore::instance()->getBool(ThemeKey).valueOr(true);
    Q_EMIT themeChanged();
}

void ThemeManager::setLightTheme()
{
    // Set before the signal, so that handlers reading currentTheme already get the new theme.
    m_isDarkMode = false;
    PreferenceStore::instance()->setBool(ThemeKey, false);
    Q_EMIT themeChanged();
}

void ThemeManager::setDarkTheme()
{
    m_isDarkMode = true;
    PreferenceStore::instance()->setBool(ThemeKey, true);
    Q_EMIT themeChanged();
}
