#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A picture shipped with the program, drawn smoothly scaled to the item's size.
//
// Unlike Image it does not share the scene graph's texture atlas (whose first use clears a
// window-sized texture) and needs no mipmaps to scale down well, so the splash screen's first
// frame is drawn sooner and with less memory.
class StillPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // "qrc:" or "file:".
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit StillPicture(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    // False until a source has been read and decoded.
    [[nodiscard]] bool isReady() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

protected:
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();

private:
    // Decoded at the item's size when it is read (a later, larger size draws it scaled up).
    void read();

    QUrl m_source;
    QImage m_image;
};
