#include "stillpicture.h"

#include <QFileInfo>
#include <QGuiApplication>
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
    // Before completion the item has no size yet to decode for.
    if (isComponentComplete()) {
        read();
    }
    Q_EMIT sourceChanged();
    update();
}

void StillPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    read();
}

void StillPicture::read()
{
    const QString path = m_source.scheme() == u"qrc"_s ? u':' + m_source.path() : m_source.toLocalFile();
    if (path.isEmpty()) {
        m_image = QImage();
        return;
    }
    // The file's suffix names its format: left to guess, the reader first asks every image
    // plugin whether it reads the file, loading them all (and the SVG module) before the
    // first frame.
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    // Kept at the size it is drawn at, not the file's: the splash logo's file is four times
    // larger each way, a MiB held for the whole splash. Scaling once here also averages the
    // pixels, where drawing a large picture small would skip them.
    const QSize drawn = (size() * qGuiApp->devicePixelRatio()).toSize();
    const QSize stored = reader.size();
    if (!drawn.isEmpty() && stored.isValid() && drawn.width() < stored.width() && drawn.height() < stored.height()) {
        reader.setScaledSize(drawn);
    }
    m_image = reader.read();
}

void StillPicture::paint(QPainter *painter)
{
    if (m_image.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
