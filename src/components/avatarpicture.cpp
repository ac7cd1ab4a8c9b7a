/*
 * Loads one picture, over the network or from a local file, and paints it as a filled circle. A
 * reference is resolved to an address, looked up in a cache shared by the whole process, and
 * requested only on a miss; finish() then decodes the answer, stores it and asks for a repaint. A
 * local source skips the network and the cache and is read before the setter returns. At most one
 * reply is current, held in m_reply, and a new reference or local source drops it first.
 */
#include "avatarpicture.h"

#include "apiclient.h"
#include "appsettings.h"

#include <QBuffer>
#include <QCache>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace
{
// Decoded pictures are held no larger than this on a side; avatars are drawn at 100 pixels.
constexpr int MaxSide = 512;

// QCache owns the images put into it and deletes the least recently used ones once the costs add
// up to more than 16384. A 512x512 picture at 4 bytes a pixel costs 1024, so sixteen of those fill
// it.
QCache<QUrl, QImage> &cache()
{
    // Cost in kilobytes: a few dozen avatars at most.
    static QCache<QUrl, QImage> s_cache(16 * 1024);
    return s_cache;
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file. reader.size() is the size before that turn,
    // which does not matter here because the bounding box is square.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxSide || size.height() > MaxSide)) {
        // Set before read(), so that scaling is part of decoding. The shorter side lands on 512:
        // 2000x1000 becomes 1024x512.
        reader.setScaledSize(size.scaled(MaxSide, MaxSide, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}
}

AvatarPicture::AvatarPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setSmooth(true);
}

AvatarPicture::~AvatarPicture()
{
    abortFetch();
}

QUrl AvatarPicture::resolve(const QString &reference)
{
    if (reference.isEmpty()) {
        return {};
    }
    if (reference.startsWith(u"http://"_s) || reference.startsWith(u"https://"_s)) {
        return QUrl(reference);
    }
    if (reference.startsWith(u'/')) {
        return QUrl(AppSettings::apiOrigin() + reference);
    }
    return QUrl(AppSettings::apiBase() + u'/' + reference);
}

void AvatarPicture::setReference(const QString &reference)
{
    // Setting a failed reference again does not retry it, as the status is then Error. After a
    // local picture m_reference is empty and the status is not Null, so an empty reference leaves
    // that picture in place.
    if (reference == m_reference && m_status != Null) {
        return;
    }
    m_reference = reference;
    m_url = resolve(reference);
    Q_EMIT referenceChanged();
    fetch();
}

void AvatarPicture::setLocalSource(const QUrl &source)
{
    if (source == m_localSource) {
        return;
    }
    abortFetch();
    m_localSource = source;
    // With the reference forgotten, setting the earlier one again passes the check in
    // setReference() and loads it anew.
    m_reference.clear();
    m_url = source;
    Q_EMIT referenceChanged();
    // QFile knows resources by a leading colon: the path "/a.png" of a qrc address becomes
    // ":/a.png".
    const QString path = source.scheme() == u"qrc"_s ? u':' + source.path() : source.toLocalFile();
    QFile file(path);
    m_image = file.open(QIODevice::ReadOnly) ? decode(file.readAll()) : QImage();
    setStatus(m_image.isNull() ? Error : Ready);
    update();
}

void AvatarPicture::clearCacheForTesting()
{
    cache().clear();
}

void AvatarPicture::abortFetch()
{
    if (m_reply) {
        // abort() emits finished() before it returns. Clearing m_reply and disconnecting first
        // keeps that signal from reaching finish() and turning a replaced fetch into an Error.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void AvatarPicture::fetch()
{
    abortFetch();
    m_image = QImage();
    setProgress(-1);
    if (m_url.isEmpty() || !m_url.isValid()) {
        setStatus(m_reference.isEmpty() ? Null : Error);
        update();
        return;
    }
    if (const QImage *cached = cache().object(m_url)) {
        // Copied at once, since the cache may delete its own image on a later insert; the copy
        // shares the pixels.
        m_image = *cached;
        setStatus(Ready);
        update();
        return;
    }
    setStatus(Loading);
    update();

    QNetworkRequest request(m_url);
    request.setRawHeader("User-Agent", UserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(ApiClient::instance()->idleTimeout().count()));
    if (m_url.scheme() == u"https"_s) {
        request.setSslConfiguration(ApiClient::instance()->sslConfiguration());
    }
    QNetworkReply *reply = ApiClient::instance()->network()->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (total > MaxBytes || received > MaxBytes) {
            // finish() sees the abort and shows the default picture.
            reply->abort();
            return;
        }
        setProgress(total > 0 ? qreal(received) / qreal(total) : -1);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        finish(reply);
    });
}

void AvatarPicture::finish(QNetworkReply *reply)
{
    // Only the current reply may change the item; abortFetch() has already scheduled a dropped one
    // for deletion.
    if (reply != m_reply) {
        return;
    }
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        image = decode(reply->readAll());
    }
    if (image.isNull()) {
        setStatus(Error);
        update();
        return;
    }
    m_image = image;
    // m_url still belongs to this reply, because both setters drop the running one when they
    // change the address. The minimum of 1 makes pictures under 1024 bytes count towards the
    // limit, where the division gives 0.
    cache().insert(m_url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    setProgress(1);
    setStatus(Ready);
    update();
}

void AvatarPicture::setStatus(Status status)
{
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void AvatarPicture::setProgress(qreal progress)
{
    // qFuzzyCompare() is of no use around zero, so both values are moved from -1..1 to 1..3 first.
    if (!qFuzzyCompare(progress + 2, m_progress + 2)) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
}

void AvatarPicture::paint(QPainter *painter)
{
    if (m_image.isNull()) {
        return;
    }
    const QRectF target = boundingRect();
    // Filled like a cover: the picture's centre, cut to a square, fills the circle.
    const QSizeF imageSize = m_image.size();
    // The larger ratio covers the target on both axes. A 200x100 picture in a 50x50 item gives
    // max(0.25, 0.5) = 0.5, a 100x100 source and a left edge of 50.
    const qreal scale = qMax(target.width() / imageSize.width(), target.height() / imageSize.height());
    const QSizeF sourceSize(target.width() / scale, target.height() / scale);
    const QRectF source(QPointF((imageSize.width() - sourceSize.width()) / 2, (imageSize.height() - sourceSize.height()) / 2), sourceSize);
    // A texture brush gives the circle an antialiased edge; a clip path would not.
    QBrush brush(m_image);
    QTransform transform;
    // The call made last acts on a point first: the source corner moves to zero, is scaled, then
    // moves to the target. With the numbers above, picture x 50 lands on 0 and x 150 on 50.
    transform.translate(target.left(), target.top());
    transform.scale(scale, scale);
    transform.translate(-source.left(), -source.top());
    brush.setTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(target);
}
