#include "testenv.h"

#include "appsettings.h"
#include "localservice.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "thememanager.h"
#include "velarinapp.h"

#include <QDir>

TestEnv::TestEnv()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    QDir(m_dir.path()).mkpath(QStringLiteral("downloads"));
    qputenv("LUMORA_STATE_DIR", stateDir().toUtf8());
    qputenv("LUMORA_DOWNLOADS_DIR", downloadsDir().toUtf8());
    VelarinApp::resetInstanceForTesting();
    ThemeManager::resetInstanceForTesting();
    PreferenceStore::resetInstanceForTesting();
    MessageQueue::instance()->clear();
}

TestEnv::~TestEnv()
{
    VelarinApp::resetInstanceForTesting();
    ThemeManager::resetInstanceForTesting();
    PreferenceStore::resetInstanceForTesting();
    MessageQueue::instance()->clear();
    AppSettings::setApiBaseForTesting({});
    if (m_service) {
        m_service->stop();
    }
}

QString TestEnv::stateDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("state"));
}

QString TestEnv::downloadsDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("downloads"));
}

QString TestEnv::startService()
{
    m_service = std::make_unique<LocalService>(LocalService::Options{});
    m_service->start();
    const QString base = QString::fromStdString(m_service->apiBase());
    AppSettings::setApiBaseForTesting(base);
    return base;
}

void TestEnv::reopenStore()
{
    PreferenceStore::resetInstanceForTesting();
}
