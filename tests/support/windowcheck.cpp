/*
 * Finds items in a running window by object name or text, and judges whether they are really
 * drawn. Lookups walk the visual item tree from the content item or a given root; the checks then
 * work in scene coordinates, with shareOfColour() going on to the pixels of a grabbed frame. The
 * lookups return null or an empty list when nothing matches, while liesInside(), shareOfColour()
 * and click() need a real item, so check the result first.
 */
#include "windowcheck.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <cmath>

using namespace Qt::StringLiterals;

namespace WindowCheck
{
// Reads currentItem as a property, so the stack's C++ type is not needed. Null when there is no
// stack or it is empty.
QQuickItem *currentScreen(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"navigationStack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

QString currentScreenName(QQuickWindow *window)
{
    QQuickItem *screen = currentScreen(window);
    return screen ? screen->objectName() : QString();
}

namespace
{
// Items created by a Loader or a view need not be QObject children of anything in the
// window, so the walk follows the item tree, and each item's own objects (its popups).
void collect(QQuickItem *item, const QString &objectName, QList<QObject *> &found)
{
    if (item->objectName() == objectName) {
        found.append(item);
    }
    const auto objects = item->children();
    for (QObject *object : objects) {
        // Child items are skipped here because the walk below reaches them; otherwise an item that
        // is both a child object and a child item would be listed twice.
        if (!qobject_cast<QQuickItem *>(object) && object->objectName() == objectName) {
            found.append(object);
        }
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        collect(child, objectName, found);
    }
}
}

QList<QObject *> objects(QQuickWindow *window, const QString &objectName)
{
    QList<QObject *> found;
    collect(window->contentItem(), objectName, found);
    return found;
}

// Prefers the first visible match and falls back to the first hidden one, so a caller can still
// inspect an item that is not showing. Matches that are not items, such as popup objects, are
// passed over.
QQuickItem *item(QQuickWindow *window, const QString &objectName)
{
    // Popups and the message bar live in the overlay, a child item of the content item.
    QQuickItem *first = nullptr;
    const auto found = objects(window, objectName);
    for (QObject *object : found) {
        if (auto *candidate = qobject_cast<QQuickItem *>(object)) {
            if (candidate->isVisible()) {
                return candidate;
            }
            first = first ? first : candidate;
        }
    }
    return first;
}

void forEachItem(QQuickItem *root, const std::function<void(QQuickItem *)> &visit)
{
    visit(root);
    // The list is a copy taken after visit(root), so children that visit adds to root are walked
    // too. visit must not delete a sibling still waiting in the list.
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        forEachItem(child, visit);
    }
}

// Visibility plays no part here, unlike in item(). The walk runs on after a match, and the test on
// found keeps the first.
QQuickItem *itemUnder(QQuickItem *root, const QString &objectName)
{
    QQuickItem *found = nullptr;
    forEachItem(root, [&](QQuickItem *item) {
        if (!found && item->objectName() == objectName) {
            found = item;
        }
    });
    return found;
}

namespace
{
QQuickItem *findText(QQuickItem *item, const QString &text)
{
    // A hidden item hides everything below it, so the whole branch can be skipped.
    if (!item->isVisible()) {
        return nullptr;
    }
    const QVariant shown = item->property("text");
    // The font property tells items that draw text from others that merely have a text property.
    // Parents are tested first, so a button is returned rather than the label inside it.
    if (shown.isValid() && shown.toString() == text && item->metaObject()->indexOfProperty("font") >= 0) {
        return item;
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findText(child, text)) {
            return found;
        }
    }
    return nullptr;
}
}

// Accepts a null root, so the result of currentScreen() can be passed straight in.
QQuickItem *visibleText(QQuickItem *root, const QString &text)
{
    return root ? findText(root, text) : nullptr;
}

bool isShown(const QQuickItem *item)
{
    if (!item || item->width() <= 0 || item->height() <= 0) {
        return false;
    }
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        // Opacity is checked on each ancestor because it multiplies down the tree: an opaque label
        // in a page faded to 0.5 is not shown.
        if (!it->isVisible() || it->opacity() < 0.99) {
            return false;
        }
    }
    return item->window() != nullptr;
}

bool liesInside(QQuickWindow *window, const QQuickItem *item)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF inside(0, 0, window->width(), window->height());
    // Half a pixel of slack absorbs fractional layout: in a window 800 wide, a right edge at 800.4
    // passes and one at 801 does not.
    return inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect);
}

// An empty string means the item is drawn. The null check comes first because the later steps use
// the item.
QString whyNotDrawn(QQuickWindow *window, const QQuickItem *item)
{
    if (!item) {
        return u"no such item"_s;
    }
    if (!isShown(item)) {
        return u"not shown (hidden, transparent or of no size)"_s;
    }
    if (!liesInside(window, item)) {
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return u"outside the window: %1,%2 %3x%4 in %5x%6"_s.arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height())
            .arg(window->width())
            .arg(window->height());
    }
    return {};
}

double shareOfColour(QQuickWindow *window, const QQuickItem *item, const QColor &colour)
{
    const QImage frame = window->grabWindow();
    if (frame.isNull()) {
        return 0;
    }
    // The frame is in device pixels and items are in logical ones. A frame 1600 wide for a window
    // 800 wide gives 2, so an item at 10,20 of size 100x50 is read at 20,40 over 200x100.
    const qreal ratio = frame.width() / qreal(window->width());
    const QRect rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    // Clipping keeps pixelColor() within the image; the share is then of the part inside the
    // frame, not of the whole item.
    const QRect pixels = QRect(rect.topLeft() * ratio, rect.size() * ratio).intersected(frame.rect());
    if (pixels.isEmpty()) {
        return 0;
    }
    qint64 matching = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            // Each channel may differ by 6: a red of 200 accepts 194 to 206. Alpha is not
            // compared.
            if (std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 && std::abs(pixel.blue() - colour.blue()) <= 6) {
                ++matching;
            }
        }
    }
    return double(matching) / double(pixels.width() * pixels.height());
}

// The click goes to the window at that point, so an item lying on top of the centre may receive it
// instead.
void click(QQuickWindow *window, const QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void actAsScreenReader()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Does nothing when the platform integration or its accessibility support is absent.
    if (QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr) {
        platform->setActive(true);
    }
}
}
