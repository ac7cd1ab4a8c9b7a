#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One still layer of the VIP avatar, painted once and then only moved, turned, scaled or
// faded by the avatar's animations, so an animation step never repaints it.
class VipAvatarLayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY appearanceChanged)
    Q_PROPERTY(QColor first READ first WRITE setFirst NOTIFY appearanceChanged)
    Q_PROPERTY(QColor second READ second WRITE setSecond NOTIFY appearanceChanged)
    // Badge: the colour of its shadow.
    Q_PROPERTY(QColor shadow READ shadow WRITE setShadow NOTIFY appearanceChanged)
    // The circle's diameter; the item is larger by margin() on every side for blurred edges.
    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY appearanceChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY appearanceChanged)
    // ProgressRing: the fraction shown, or -1 for the spinning three-quarter arc.
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY appearanceChanged)

public:
    enum Kind {
        // A disc of `first` blurred like a shadow with blur radius 20 (the glow's colour and
        // opacity come with `first`; the avatar fades the whole layer).
        Glow,
        // A sweep over the full turn: first to second, then first to second again.
        Ring,
        // The level gradient from top left to bottom right with a white border of 2 and a
        // shadow below it (offset 2 downwards, blur radius 8).
        Badge,
        // The level gradient from top left to bottom right: the picture shown when there is none.
        GradientDisc,
        // A thin ring in `first`, stroke width 2.
        ProgressRing,
    };
    Q_ENUM(Kind)

    explicit VipAvatarLayer(QQuickItem *parent = nullptr);

    // Gaussian deviation of a shadow with the given blur radius, as shadows are drawn elsewhere
    // in the toolkit: radius * 0.57735 + 0.5.
    [[nodiscard]] static qreal blurSigma(qreal blurRadius);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] QColor first() const { return m_first; }
    void setFirst(const QColor &color);
    [[nodiscard]] QColor second() const { return m_second; }
    void setSecond(const QColor &color);
    [[nodiscard]] QColor shadow() const { return m_shadow; }
    void setShadow(const QColor &color);
    [[nodiscard]] qreal diameter() const { return m_diameter; }
    void setDiameter(qreal diameter);
    [[nodiscard]] qreal margin() const;
    [[nodiscard]] qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    void changed();
    void paintBlurredDisc(QPainter *painter, const QPointF &centre, qreal radius, qreal sigma, const QColor &color);

    Kind m_kind = GradientDisc;
    QColor m_first = Qt::white;
    QColor m_second = Qt::white;
    QColor m_shadow = Qt::transparent;
    qreal m_diameter = 0;
    qreal m_progress = -1;
};
