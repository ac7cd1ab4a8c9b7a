/*
 * Setters store a changed value, announce it and schedule a repaint, and paint() later draws the
 * shape from the stored colours and radius.
 */
#include "diagonalgradient.h"

#include <QLinearGradient>
#include <QPainter>

DiagonalGradient::DiagonalGradient(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Only the rounded corners let what lies under it show.
    setOpaquePainting(false);
}

void DiagonalGradient::setStartColor(const QColor &color)
{
    if (color == m_startColor) {
        return;
    }
    // Stored before the signal, so a handler that reads the property back gets the new colour.
    m_startColor = color;
    Q_EMIT startColorChanged();
    update();
}

void DiagonalGradient::setEndColor(const QColor &color)
{
    if (color == m_endColor) {
        return;
    }
    m_endColor = color;
    Q_EMIT endColorChanged();
    update();
}

void DiagonalGradient::setRadius(qreal radius)
{
    // Against a stored 0 this matches only an exact 0, so even a tiny first radius counts as a
    // change.
    if (qFuzzyCompare(radius, m_radius)) {
        return;
    }
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void DiagonalGradient::paint(QPainter *painter)
{
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty()) {
        return;
    }
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, m_startColor);
    gradient.setColorAt(1, m_endColor);
    // Capped at half the shorter side: a radius of 30 on a 200 by 40 item becomes 20, giving
    // semicircular ends.
    const qreal radius = std::min({ m_radius, area.width() / 2, area.height() / 2 });
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(area, radius, radius);
}
