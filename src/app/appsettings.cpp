/*
 * Works out the app's addresses and folders from environment variables, with built-in or platform
 * defaults behind them. Nothing is cached, so each call sees the current environment. Two static
 * variables let tests override the API address and simulate a missing documents folder.
 */
#include "appsettings.h"
#include "platform.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace
{
QString s_apiBaseOverride;
bool s_documentsUnavailable = false;

// Trimming makes a variable of only spaces count as unset.
QString env(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}
}

namespace AppSettings
{
QString apiBase()
{
    // The override is returned as given, without the slash trimming below.
    if (!s_apiBaseOverride.isEmpty()) {
        return s_apiBaseOverride;
    }
    QString base = env("LUMORA_API_BASE");
    if (base.isEmpty()) {
        base = QStringLiteral(LUMORA_DEFAULT_API_BASE);
    }
    // Lets callers append paths that start with a slash: "host/api/v1//" becomes "host/api/v1".
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

QString apiOrigin()
{
    QString base = apiBase();
    if (base.endsWith(u"/api/v1"_s)) {
        // Seven is the length of "/api/v1", so "host/api/v1" gives "host". Other bases stay whole.
        base.chop(7);
    }
    return base;
}

QString supportEmail()
{
    const QString value = env("LUMORA_SUPPORT_EMAIL");
    return value.isEmpty() ? u"support@lumora.example"_s : value;
}

QString supportWebsite()
{
    const QString value = env("LUMORA_SUPPORT_WEBSITE");
    return value.isEmpty() ? u"https://www.lumora.example"_s : value;
}

QString stateDir()
{
    const QString value = env("LUMORA_STATE_DIR");
    if (!value.isEmpty()) {
        return value;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isStateDirOverridden()
{
    return !env("LUMORA_STATE_DIR").isEmpty();
}

QString downloadsDir()
{
    const QString value = env("LUMORA_DOWNLOADS_DIR");
    if (!value.isEmpty()) {
        return value;
    }
    // Without a documents folder there is no downloads folder either: "downloads" on its own
    // would be a folder wherever the program happened to be started.
    const QString documents = s_documentsUnavailable ? QString() : Platform::documentsDir();
    if (documents.isEmpty() || QDir::isRelativePath(documents)) {
        return {};
    }
    return QDir(documents).filePath(u"downloads"_s);
}

QString extraCaCertificate()
{
    return env("LUMORA_EXTRA_CA_CERT");
}

void setApiBaseForTesting(const QString &base)
{
    // An empty string ends the override.
    s_apiBaseOverride = base;
}

void setDocumentsUnavailableForTesting(bool unavailable)
{
    s_documentsUnavailable = unavailable;
}
}
