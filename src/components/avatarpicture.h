#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

// The picture of an avatar, fetched from the service and painted clipped to a circle. It only
// paints when its picture arrives, so scaling or moving it never repaints it.
//
// Picture references: an absolute "http://" or "https://" address is used as it is; a path
// beginning with "/" belongs to the service's origin; anything else is relative to the API base.
class AvatarPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY referenceChanged)
    // A picture shipped with the program ("qrc:" or "file:"), in place of a reference.
    Q_PROPERTY(QUrl localSource READ localSource WRITE setLocalSource NOTIFY referenceChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY referenceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The fraction received, 0 to 1; -1 while the total size is unknown.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    enum Status {
        // No reference: the default picture.
        Null,
        Loading,
        Ready,
        // The picture could not be fetched or decoded: the default picture.
        Error,
    };
    Q_ENUM(Status)

    static constexpr const char *UserAgent = "Lumora-App/1.0";
    // Larger answers are not pictures anyone means to show as an avatar.
    static constexpr qint64 MaxBytes = 10 * 1024 * 1024;

    explicit AvatarPicture(QQuickItem *parent = nullptr);
    ~AvatarPicture() override;

    // The address of a picture reference; empty for an empty reference.
    [[nodiscard]] static QUrl resolve(const QString &reference);

    [[nodiscard]] QString reference() const { return m_reference; }
    void setReference(const QString &reference);
    [[nodiscard]] QUrl localSource() const { return m_localSource; }
    void setLocalSource(const QUrl &source);
    [[nodiscard]] QUrl url() const { return m_url; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] qreal progress() const { return m_progress; }
    [[nodiscard]] QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

    // Pictures kept for this run, so that a screen opened again shows its avatar at once.
    static void clearCacheForTesting();

Q_SIGNALS:
    void referenceChanged();
    void statusChanged();
    void progressChanged();

private:
    void fetch();
    void finish(QNetworkReply *reply);
    void setStatus(Status status);
    void setProgress(qreal progress);
    void abortFetch();

    QString m_reference;
    QUrl m_url;
    QUrl m_localSource;
    Status m_status = Null;
    qreal m_progress = -1;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
