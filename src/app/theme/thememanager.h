#pragma once

#include "apptheme.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Which theme is selected, persisted as "app_theme". Dark until the stored choice is loaded.
class ThemeManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY themeChanged)
    Q_PROPERTY(ThemeData currentTheme READ currentTheme NOTIFY themeChanged)

public:
    static ThemeManager *instance();
    static ThemeManager *create(QQmlEngine *, QJSEngine *);
    // Forgets the process-wide manager (tests start each case from a fresh store).
    static void resetInstanceForTesting();

    [[nodiscard]] bool isDarkMode() const { return m_isDarkMode; }
    [[nodiscard]] const ThemeData &currentTheme() const;

    Q_INVOKABLE void setLightTheme();
    Q_INVOKABLE void setDarkTheme();

Q_SIGNALS:
    // Emitted after every load and every setter call, also when nothing changed.
    void themeChanged();

private:
    // Private so that QML asks create() for the one shared manager: Qt 6.4 prefers a public
    // default constructor over the factory and would build a second, unrelated manager.
    explicit ThemeManager(QObject *parent = nullptr);
    void loadTheme();
    bool m_isDarkMode = true;
};
