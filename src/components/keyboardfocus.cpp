/*
 * Tracks whether the user is working with the keyboard or with a pointer, and offers helpers for
 * moving focus and bringing an item into view. An event filter on the application switches the
 * active flag as input arrives and lets the events through. The helpers work only on the items
 * passed to them and do not read that flag.
 */
#include "keyboardfocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

// A filter on the application object sees events for all objects of its thread. The application
// must exist by now, otherwise no filter is installed and input does not change the flag.
KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

// One key press can pass the filter several times, for the window and then for items. The
// comparison keeps that to a single signal.
void KeyboardFocus::setActive(bool active)
{
    if (m_active == active) {
        return;
    }
    m_active = active;
    Q_EMIT activeChanged();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A modifier alone (the Ctrl of a Ctrl+click) says nothing about how the user goes on.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta) {
            setActive(true);
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // A shortcut's key press never arrives as one: the override is what the focus sees.
        setActive(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        // Only the start of a press or touch ends keyboard mode; moves, wheel turns and releases
        // fall to the default and change nothing.
        setActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The argument serves only to find the window. The result is null without an item, without a
// window or when nothing has focus.
QQuickItem *KeyboardFocus::focusedItem(QQuickItem *anyItem)
{
    QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
    return window ? window->activeFocusItem() : nullptr;
}

bool KeyboardFocus::restoreFocus(QQuickItem *item)
{
    // Visibility and enabled state include the item's parents, so an item on a hidden page is
    // refused and the caller can pick another.
    if (!item || !item->window() || !item->isVisible() || !item->isEnabled()) {
        return false;
    }
    item->forceActiveFocus(Qt::PopupFocusReason);
    return true;
}

void KeyboardFocus::ensureVisible(QQuickItem *item)
{
    if (!item) {
        return;
    }
    // Room around the item, for its focus ring.
    constexpr qreal margin = 8;
    // Goes on past the first view, from the inside out, so nested views all scroll. The item's
    // position is mapped anew for each, after the inner ones have moved.
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        // Compared by name because the class is not in Qt's public headers; list and grid views
        // inherit from it. The properties below are reached by name for the same reason.
        if (!view->inherits("QQuickFlickable")) {
            continue;
        }
        const QRectF shown = item->mapRectToItem(view, item->boundingRect());
        // One axis at a time, within the view's bounds: a view that cannot scroll that way has
        // its content no larger than itself.
        const auto scroll = [view](const char *position, const char *origin, const char *contentSize, const char *before, const char *after, qreal viewSize,
                                qreal low, qreal high) {
            qreal offset = 0;
            // An item too large for the view is aligned at its start. Otherwise it moves just far
            // enough: in a view of 400, an item from 380 to 430 gives 430 - 400 + 8 = 38 and then
            // ends at 392.
            if (high - low + 2 * margin > viewSize || low < margin) {
                offset = low - margin;
            } else if (high > viewSize - margin) {
                offset = high - viewSize + margin;
            }
            if (offset == 0) {
                return;
            }
            const qreal first = view->property(origin).toReal() - view->property(before).toReal();
            const qreal last = view->property(origin).toReal() + view->property(contentSize).toReal() + view->property(after).toReal() - viewSize;
            const qreal now = view->property(position).toReal();
            // With origin 0, margins of 10, content of 1000 and a view of 400, the range is -10 to
            // 610. Content of 300 would put the end at -90, before the start; std::clamp()
            // requires ordered bounds, hence the max.
            view->setProperty(position, std::clamp(now + offset, first, std::max(first, last)));
        };
        scroll("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", view->height(), shown.top(), shown.bottom());
        scroll("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", view->width(), shown.left(), shown.right());
    }
}

// Moves focus to the neighbour in the tab order only if it belongs to the same group. On false the
// focus has not moved, and the caller decides what happens next.
bool KeyboardFocus::moveWithinGroup(QQuickItem *item, bool forward)
{
    if (!item || !item->parentItem()) {
        return false;
    }
    QQuickItem *next = item->nextItemInFocusChain(forward);
    if (!next || next == item || !next->parentItem()) {
        return false;
    }
    // Items share a group through a common parent or grandparent, so buttons each wrapped in an
    // item of their own still match. The null test keeps two missing grandparents from counting as
    // equal.
    const bool sameGroup = next->parentItem() == item->parentItem()
        || (item->parentItem()->parentItem() && next->parentItem()->parentItem() == item->parentItem()->parentItem());
    if (!sameGroup) {
        return false;
    }
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
