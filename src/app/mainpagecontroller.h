#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The main frame: which of the four sections is selected, the layout rule, and the first
// catalogue load.
class MainPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isYouthMode READ isYouthMode WRITE setIsYouthMode NOTIFY isYouthModeChanged)

public:
    explicit MainPageController(QObject *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] bool isYouthMode() const { return m_isYouthMode; }
    void setIsYouthMode(bool youthMode);

    // Desktop layout (sidebar) above 1200 logical pixels, narrow layout (bottom bar) otherwise.
    Q_INVOKABLE [[nodiscard]] static bool isDesktopLayout(qreal width) { return width > 1200; }

    // A tap on a navigation item: selects it and asks the pager to jump, unless it is
    // already selected.
    Q_INVOKABLE void onItemTapped(int index);
    Q_INVOKABLE void navigateToHome() { onItemTapped(0); }
    // The pager reports the page that is currently centred.
    Q_INVOKABLE void onPageChanged(int index);
    // Called by the frame once after its first frame has been drawn.
    Q_INVOKABLE void onFirstFrame();

Q_SIGNALS:
    void selectedIndexChanged();
    void isYouthModeChanged();
    void jumpRequested(int index);

private:
    int m_selectedIndex = 0;
    bool m_isYouthMode = false;
    bool m_initialised = false;
    bool m_loadStarted = false;
};
