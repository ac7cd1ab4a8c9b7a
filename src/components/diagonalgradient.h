#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle (a circle when the radius is half its side) filled with a gradient from
// its top-left corner to its bottom-right one.
//
// Drawn with a painter rather than as a shader effect, so it looks the same whichever scene
// graph backend draws the window: Qt Quick's software renderer, which the program uses on
// machines without a GPU, leaves shader effects out.
class DiagonalGradient : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY startColorChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY endColorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit DiagonalGradient(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor startColor() const { return m_startColor; }
    void setStartColor(const QColor &color);
    [[nodiscard]] QColor endColor() const { return m_endColor; }
    void setEndColor(const QColor &color);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void startColorChanged();
    void endColorChanged();
    void radiusChanged();

private:
    QColor m_startColor = Qt::black;
    QColor m_endColor = Qt::black;
    qreal m_radius = 0;
};
