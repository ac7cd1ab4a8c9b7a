/*
 * Keeps the download preferences in memory for QML, loading them from PreferenceStore at
 * construction and writing them back after a change. A setter follows one path: bring the input
 * into its valid range, store it in the member, emit settingsChanged so that bindings read again,
 * then call saveSettings. The text getters derive their strings from those members, with a speed
 * limit of exactly 0.0 standing for no limit. Cache cleaning and the path request change no
 * setting; they answer through MessageQueue.
 */
#include "downloadsettingscontroller.h"

#include "downloadservice.h"
#include "messagequeue.h"
#include "preferencestore.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
const QString MaxConcurrentKey = u"max_concurrent_downloads"_s;
const QString WifiOnlyKey = u"wifi_only_download"_s;
const QString AutoInstallKey = u"auto_install_after_download"_s;
const QString NotificationKey = u"notification_enabled"_s;
const QString PathKey = u"download_path"_s;
const QString SpeedLimitKey = u"download_speed_limit"_s;
const QString DefaultPath = u"默认下载路径"_s;

// Cuts the fraction off instead of rounding, so 2.9 gives "2".
QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}
}

DownloadSettingsController::DownloadSettingsController(QObject *parent)
    : QObject(parent)
{
    loadSettings();
}

void DownloadSettingsController::loadSettings()
{
    // For the five settings that restoreDefaults resets, the fallbacks below are the same values;
    // change both places together.
    PreferenceStore *store = PreferenceStore::instance();
    // A stored value out of the slider's range (edited by hand) is brought back into it.
    m_maxConcurrent = static_cast<int>(std::clamp<qint64>(store->getInt(MaxConcurrentKey).valueOr(3), 1, 10));
    m_wifiOnly = store->getBool(WifiOnlyKey).valueOr(false);
    m_autoInstall = store->getBool(AutoInstallKey).valueOr(true);
    m_notifications = store->getBool(NotificationKey).valueOr(true);
    m_downloadPath = store->getString(PathKey).valueOr(DefaultPath);
    const double limit = store->getDouble(SpeedLimitKey).valueOr(0.0);
    // NaN, infinity and negatives become exactly 0.0, the value the text getters compare against.
    m_speedLimit = std::isfinite(limit) && limit > 0 ? limit : 0.0;
    Q_EMIT settingsChanged();
}

void DownloadSettingsController::saveSettings()
{
    PreferenceStore *store = PreferenceStore::instance();
    store->setInt(MaxConcurrentKey, m_maxConcurrent);
    store->setBool(WifiOnlyKey, m_wifiOnly);
    store->setBool(AutoInstallKey, m_autoInstall);
    store->setBool(NotificationKey, m_notifications);
    store->setString(PathKey, m_downloadPath);
    store->setDouble(SpeedLimitKey, m_speedLimit);
}

QString DownloadSettingsController::maxConcurrentText() const
{
    return QString::number(m_maxConcurrent) + u" 个"_s;
}

QString DownloadSettingsController::speedLimitText() const
{
    return m_speedLimit == 0.0 ? u"无限制"_s : wholeNumber(m_speedLimit) + u" MB/s"_s;
}

QString DownloadSettingsController::speedLimitFieldText() const
{
    return m_speedLimit == 0.0 ? QString() : wholeNumber(m_speedLimit);
}

void DownloadSettingsController::setWifiOnlyDownload(bool on)
{
    m_wifiOnly = on;
    Q_EMIT settingsChanged();
    saveSettings();
}

void DownloadSettingsController::setAutoInstallAfterDownload(bool on)
{
    m_autoInstall = on;
    Q_EMIT settingsChanged();
    saveSettings();
}

void DownloadSettingsController::setNotificationEnabled(bool on)
{
    m_notifications = on;
    Q_EMIT settingsChanged();
    saveSettings();
}

void DownloadSettingsController::setMaxConcurrentFromSlider(double position)
{
    // Non-finite input is replaced first, because NaN would pass through clamp and make the cast
    // to int undefined. 7.8 becomes 7; 0.4 is cut to 0 and then raised to 1.
    m_maxConcurrent = static_cast<int>(std::clamp(std::trunc(std::isfinite(position) ? position : 3.0), 1.0, 10.0));
    Q_EMIT settingsChanged();
    saveSettings();
}

void DownloadSettingsController::applySpeedLimitText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A negative limit means nothing sensible; like an unreadable entry it is no limit.
    m_speedLimit = ok && std::isfinite(value) && value > 0 ? value : 0.0;
    Q_EMIT settingsChanged();
    saveSettings();
}

void DownloadSettingsController::requestPathChange()
{
    MessageQueue::instance()->post(u"此功能暂未开放，敬请期待"_s, MessageQueue::Info);
}

void DownloadSettingsController::confirmCleanCache()
{
    const qint64 freed = DownloadService::instance()->cleanCache();
    MessageQueue::instance()->success(u"缓存清理完成，释放了 "_s + sizeText(freed));
}

// The unit is chosen before rounding: 1536 gives "1.5 KB", while 1048575 is still under the MB
// bound and gives "1024.0 KB". A negative count shows as "0 B".
QString DownloadSettingsController::sizeText(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(std::max<qint64>(bytes, 0)) + u" B"_s;
    }
    if (bytes < 1024 * 1024) {
        return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
    }
    if (bytes < 1024LL * 1024 * 1024) {
        return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1) + u" MB"_s;
    }
    return QString::number(double(bytes) / 1024.0 / 1024.0 / 1024.0, 'f', 2) + u" GB"_s;
}

// The download path keeps its current value, and saveSettings writes it back with the reset ones.
void DownloadSettingsController::restoreDefaults()
{
    m_maxConcurrent = 3;
    m_wifiOnly = false;
    m_autoInstall = true;
    m_notifications = true;
    m_speedLimit = 0.0;
    Q_EMIT settingsChanged();
    saveSettings();
    MessageQueue::instance()->info(u"设置已重置为默认值"_s);
}
