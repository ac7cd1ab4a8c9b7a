#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Streams installers into the downloads folder; one per process.
class DownloadService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the process-wide instance is handed out by VelarinApp")

public:
    static DownloadService *instance();

Q_SIGNALS:
    void changed();

private:
    explicit DownloadService(QObject *parent = nullptr);
};
