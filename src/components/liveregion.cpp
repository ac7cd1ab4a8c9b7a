/*
 * Stores an item and a text, and raises an alert on that item when the text changes to something
 * that is not blank.
 */
#include "liveregion.h"

#include <QAccessible>

LiveRegion::LiveRegion(QObject *parent)
    : QObject(parent)
{
}

void LiveRegion::setTarget(QQuickItem *target)
{
    if (target == m_target) {
        return;
    }
    m_target = target;
    Q_EMIT targetChanged();
}

void LiveRegion::setText(const QString &text)
{
    // Setting the same text again raises no second alert; it has to change in between.
    if (text == m_text) {
        return;
    }
    m_text = text;
    Q_EMIT textChanged();
    if (m_target && !text.trimmed().isEmpty()) {
        QAccessibleEvent event(m_target.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}
