#include "downloadservice.h"

DownloadService *DownloadService::instance()
{
    static DownloadService *s_instance = new DownloadService;
    return s_instance;
}

DownloadService::DownloadService(QObject *parent)
    : QObject(parent)
{
}
