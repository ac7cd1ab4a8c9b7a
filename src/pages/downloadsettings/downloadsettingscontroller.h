#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The download settings: six stored preferences. The download service reads the number of
// simultaneous downloads, the speed limit and the notification switch; Wi-Fi only and
// automatic installation are shown as not supported. Every change writes all six at once.
class DownloadSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int maxConcurrentDownloads READ maxConcurrentDownloads NOTIFY settingsChanged)
    Q_PROPERTY(QString maxConcurrentText READ maxConcurrentText NOTIFY settingsChanged)
    Q_PROPERTY(bool wifiOnlyDownload READ wifiOnlyDownload WRITE setWifiOnlyDownload NOTIFY settingsChanged)
    Q_PROPERTY(bool autoInstallAfterDownload READ autoInstallAfterDownload WRITE setAutoInstallAfterDownload NOTIFY settingsChanged)
    Q_PROPERTY(bool notificationEnabled READ notificationEnabled WRITE setNotificationEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString downloadPath READ downloadPath NOTIFY settingsChanged)
    Q_PROPERTY(double downloadSpeedLimit READ downloadSpeedLimit NOTIFY settingsChanged)
    Q_PROPERTY(QString speedLimitText READ speedLimitText NOTIFY settingsChanged)
    Q_PROPERTY(QString speedLimitFieldText READ speedLimitFieldText NOTIFY settingsChanged)

public:
    explicit DownloadSettingsController(QObject *parent = nullptr);

    [[nodiscard]] int maxConcurrentDownloads() const { return m_maxConcurrent; }
    [[nodiscard]] QString maxConcurrentText() const;
    [[nodiscard]] bool wifiOnlyDownload() const { return m_wifiOnly; }
    [[nodiscard]] bool autoInstallAfterDownload() const { return m_autoInstall; }
    [[nodiscard]] bool notificationEnabled() const { return m_notifications; }
    [[nodiscard]] QString downloadPath() const { return m_downloadPath; }
    [[nodiscard]] double downloadSpeedLimit() const { return m_speedLimit; }
    [[nodiscard]] QString speedLimitText() const;
    // What the speed limit dialog's field starts with.
    [[nodiscard]] QString speedLimitFieldText() const;

    void setWifiOnlyDownload(bool on);
    void setAutoInstallAfterDownload(bool on);
    void setNotificationEnabled(bool on);
    // The slider's position, its fraction dropped.
    Q_INVOKABLE void setMaxConcurrentFromSlider(double position);
    // The dialog's "确定": the field's text as a finite number, or no limit.
    Q_INVOKABLE void applySpeedLimitText(const QString &text);
    Q_INVOKABLE void requestPathChange();
    Q_INVOKABLE void confirmCleanCache();
    Q_INVOKABLE void restoreDefaults();

    // "512 B", "3.4 KB", "12.0 MB", "1.25 GB".
    [[nodiscard]] static QString sizeText(qint64 bytes);

    void loadSettings();
    void saveSettings();

Q_SIGNALS:
    void settingsChanged();

private:
    int m_maxConcurrent = 3;
    bool m_wifiOnly = false;
    bool m_autoInstall = true;
    bool m_notifications = true;
    QString m_downloadPath;
    double m_speedLimit = 0.0;
};
