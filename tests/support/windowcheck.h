#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QQuickItem;
class QQuickWindow;
class QObject;

// What a user sees in the running main window. A queued message is not a drawn one: these
// look at items as drawn (visible, opaque, inside the window) and at the pixels of a grabbed
// frame.
namespace WindowCheck
{
// The screen on top of the navigation stack.
[[nodiscard]] QQuickItem *currentScreen(QQuickWindow *window);
[[nodiscard]] QString currentScreenName(QQuickWindow *window);
// Every object of that name in the window: items, and the popups declared in them.
[[nodiscard]] QList<QObject *> objects(QQuickWindow *window, const QString &objectName);
// An item anywhere in the window (screens, dialogs and the message bar in the overlay).
[[nodiscard]] QQuickItem *item(QQuickWindow *window, const QString &objectName);
// The first item of that name under root, in tree order (one screen of several kept alive).
[[nodiscard]] QQuickItem *itemUnder(QQuickItem *root, const QString &objectName);
// Calls visit for root and every item below it, parents before children.
void forEachItem(QQuickItem *root, const std::function<void(QQuickItem *)> &visit);
// A visible text item under root (Text, Label, a button's label) that shows exactly text.
[[nodiscard]] QQuickItem *visibleText(QQuickItem *root, const QString &text);
// Visible all the way up, fully opaque, of some size.
[[nodiscard]] bool isShown(const QQuickItem *item);
// Its rectangle lies inside the window's.
[[nodiscard]] bool liesInside(QQuickWindow *window, const QQuickItem *item);
// Shown and inside the window; a reason for the failure otherwise.
[[nodiscard]] QString whyNotDrawn(QQuickWindow *window, const QQuickItem *item);
// The share of the item's rectangle in a freshly grabbed frame that has colour (within a
// small tolerance for antialiasing and blending).
[[nodiscard]] double shareOfColour(QQuickWindow *window, const QQuickItem *item, const QColor &colour);
// A left click in the middle of the item.
void click(QQuickWindow *window, const QQuickItem *item);
// Turns accessibility on in this process as a screen reader arriving does, on any platform
// plugin (offscreen has no bridge to one, and under Xvfb no reader's bus answers): controls
// made afterwards take their roles and names as a reader would find them. Before the first window.
void actAsScreenReader();
}
