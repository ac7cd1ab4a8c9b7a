/*
 * Paints a circular layer in one of five kinds, from colours, a diameter and a progress value. A
 * setter given a new value stores it and calls changed(), which refits the implicit size, sends
 * the shared signal and schedules a repaint. Both changed() and paint() take the room around the
 * circle from margin(), so a blurred edge ends where the implicit size does.
 */
#include "vipavatarlayer.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace
{
constexpr qreal GlowBlurRadius = 20;
constexpr qreal GlowSpread = 5;
constexpr qreal BadgeBlurRadius = 8;
constexpr qreal BadgeShadowOffset = 2;
constexpr qreal BadgeBorder = 2;

// The share of a Gaussian-blurred edge that is still covered at `distance` outside it.
qreal coverage(qreal distance, qreal sigma)
{
    // Gives 0.5 on the edge itself, about 0.16 one deviation outside and about 0.84 one deviation
    // inside, where the distance is negative. Sigma must be above zero, as it divides.
    return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
}
}

VipAvatarLayer::VipAvatarLayer(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setSmooth(true);
}

qreal VipAvatarLayer::blurSigma(qreal blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

void VipAvatarLayer::changed()
{
    // Runs after the new value is stored, since margin() depends on the kind: a Badge of diameter
    // 40 gets a side of about 40 + 2 * 17.36 = 74.7.
    const qreal side = m_diameter + 2 * margin();
    setImplicitSize(side, side);
    Q_EMIT appearanceChanged();
    update();
}

void VipAvatarLayer::setKind(Kind kind)
{
    if (kind != m_kind) {
        m_kind = kind;
        changed();
    }
}

void VipAvatarLayer::setFirst(const QColor &color)
{
    if (color != m_first) {
        m_first = color;
        changed();
    }
}

void VipAvatarLayer::setSecond(const QColor &color)
{
    if (color != m_second) {
        m_second = color;
        changed();
    }
}

void VipAvatarLayer::setShadow(const QColor &color)
{
    if (color != m_shadow) {
        m_shadow = color;
        changed();
    }
}

void VipAvatarLayer::setDiameter(qreal diameter)
{
    // qFuzzyCompare is relative and does not work against zero, the starting diameter, so both
    // sides are shifted by 1.
    if (!qFuzzyCompare(diameter + 1, m_diameter + 1)) {
        m_diameter = diameter;
        changed();
    }
}

void VipAvatarLayer::setProgress(qreal progress)
{
    // Shifted by 2 rather than 1, because -1 is a valid value here and would land on zero.
    if (!qFuzzyCompare(progress + 2, m_progress + 2)) {
        m_progress = progress;
        changed();
    }
}

qreal VipAvatarLayer::margin() const
{
    switch (m_kind) {
    case Glow:
        // Three deviations out the blur has faded to about 0.1%. Here that is 5 + 3 * 12.05, about
        // 41.1.
        return GlowSpread + 3 * blurSigma(GlowBlurRadius);
    case Badge:
        return BadgeShadowOffset + 3 * blurSigma(BadgeBlurRadius);
    default:
        return 0;
    }
}

void VipAvatarLayer::paintBlurredDisc(QPainter *painter, const QPointF &centre, qreal radius, qreal sigma, const QColor &color)
{
    // The radial profile of a blurred disc: full inside, half at its edge, gone 3 deviations out.
    const qreal outer = radius + 3 * sigma;
    QRadialGradient gradient(centre, outer);
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        // Spreads 25 stops over the soft band only, from three deviations inside the edge to three
        // outside. With radius 30 and sigma 5.12 they run from about 14.6 to 45.4; a small disc
        // starts at its centre instead.
        const qreal r = qMax<qreal>(0, radius - 3 * sigma) + (outer - qMax<qreal>(0, radius - 3 * sigma)) * i / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * coverage(r - radius, sigma)));
        gradient.setColorAt(r / outer, c);
    }
    // Fills the solid middle. When the band already reaches the centre, its first stop lies at 0
    // with a reduced alpha, which this would overwrite.
    if (radius - 3 * sigma > 0) {
        gradient.setColorAt(0, color);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, outer, outer);
}

void VipAvatarLayer::paint(QPainter *painter)
{
    if (m_diameter <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal m = margin();
    const QPointF centre(m + m_diameter / 2, m + m_diameter / 2);
    const qreal radius = m_diameter / 2;
    const QRectF circle(m, m, m_diameter, m_diameter);

    switch (m_kind) {
    case Glow:
        paintBlurredDisc(painter, centre, radius + GlowSpread, blurSigma(GlowBlurRadius), m_first);
        break;
    case Ring: {
        // Turning clockwise from three o'clock: first to second over each half. The painter's
        // conical gradient runs the other way round, so its stops are mirrored.
        QConicalGradient gradient(centre, 0);
        // Read from 1.0 down to 0.0 to follow the clockwise turn. The tiny step past 0.5 makes a
        // hard edge between the halves; a stop at exactly 0.5 would replace the one before it.
        gradient.setColorAt(0.0, m_second);
        gradient.setColorAt(0.5, m_first);
        gradient.setColorAt(0.5 + 1e-6, m_second);
        gradient.setColorAt(1.0, m_first);
        painter->setPen(Qt::NoPen);
        painter->setBrush(gradient);
        painter->drawEllipse(circle);
        break;
    }
    case Badge: {
        paintBlurredDisc(painter, centre + QPointF(0, BadgeShadowOffset), radius, blurSigma(BadgeBlurRadius), m_shadow);
        QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
        gradient.setColorAt(0, m_first);
        gradient.setColorAt(1, m_second);
        painter->setBrush(gradient);
        painter->setPen(QPen(Qt::white, BadgeBorder));
        // The pen is centred on the outline, so insetting by half its width keeps the border
        // inside the circle.
        painter->drawEllipse(circle.adjusted(BadgeBorder / 2, BadgeBorder / 2, -BadgeBorder / 2, -BadgeBorder / 2));
        break;
    }
    case GradientDisc: {
        QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
        gradient.setColorAt(0, m_first);
        gradient.setColorAt(1, m_second);
        painter->setPen(Qt::NoPen);
        painter->setBrush(gradient);
        painter->drawEllipse(circle);
        break;
    }
    case ProgressRing: {
        QPen pen(m_first, 2);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const QRectF arc = circle.adjusted(1, 1, -1, -1);
        if (m_progress < 0) {
            painter->drawArc(arc, 90 * 16, -270 * 16);
        } else {
            // Angles are in sixteenths of a degree: the arc starts at twelve o'clock, and a
            // negative span runs clockwise. Progress 0.25 spans -1440 and ends at three o'clock;
            // values above 1 stop at a full turn.
            painter->drawArc(arc, 90 * 16, -qRound(qBound<qreal>(0, m_progress, 1) * 360 * 16));
        }
        break;
    }
    }
}
