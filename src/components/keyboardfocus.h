#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Whether the user is driving the window from the keyboard: a key press turns it on, a mouse
// button or a touch turns it off. Focus rings are drawn only while it is on, so a click does
// not leave a ring on the control it pressed, and a screen that gives its first control the
// focus as it opens draws no ring for a mouse user.
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);

    // The item that has the focus in anyItem's window (null when none, or not in a window).
    Q_INVOKABLE [[nodiscard]] static QQuickItem *focusedItem(QQuickItem *anyItem);
    // Gives the focus back to item when it is still there to take it: shown, enabled, in a
    // window. False otherwise (it was destroyed with its screen, or hidden).
    Q_INVOKABLE static bool restoreFocus(QQuickItem *item);
    // Scrolls every view that holds item (a row of cards inside a scrolling page: the row, then
    // the page) just enough to show it whole, so the focus never moves out of sight.
    Q_INVOKABLE static void ensureVisible(QQuickItem *item);
    // The arrow keys within a group (a row of chips, a list of menu rows, tabs): gives the
    // focus to the next (or previous) control of the Tab order when it belongs to the same
    // group as item, its parent or its parent's parent being item's. False at the group's end.
    Q_INVOKABLE static bool moveWithinGroup(QQuickItem *item, bool forward);

Q_SIGNALS:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_active = false;
};
