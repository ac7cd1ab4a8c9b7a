#include "stillpicture.h"

#include <QImageReader>
#include <QPainter>

using namespace Qt::StringLiterals;

StillPicture::StillPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setSmooth(true);
}

void StillPicture::setSource(const QUrl &source)
{
    if (source == m_source) {
        return;
    }
    m_source = source;
    const QString path = source.scheme() == u"qrc"_s ? u':' + source.path() : source.toLocalFile();
    m_image = path.isEmpty() ? QImage() : QImageReader(path).read();
    Q_EMIT sourceChanged();
    update();
}

void StillPicture::paint(QPainter *painter)
{
    if (m_image.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
