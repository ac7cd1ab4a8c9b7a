/*
 * Exercises the download settings controller together with the preference store it saves to: the
 * defaults on first opening, the writes that follow a change, the reading of typed speed limits,
 * and a reset. Every test creates its TestEnv before touching the store or building a controller,
 * because a controller takes its values from what is stored when it opens. Writes are observed
 * through the store's valueChanged signal, whose first argument is the key.
 */
#include "downloadsettingscontroller.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The order matters twice: it is the order in which the writes must arrive, and the value checks
// below pick keys by index.
const QStringList Keys = { u"max_concurrent_downloads"_s, u"wifi_only_download"_s, u"auto_install_after_download"_s, u"notification_enabled"_s,
    u"download_path"_s, u"download_speed_limit"_s };
}

class TestDownloadSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstOpeningShowsDefaultsAndWritesNothing()
    {
        TestEnv env;
        // Attached before the controller exists, so a write made while it is being constructed
        // would be counted too.
        QSignalSpy written(PreferenceStore::instance(), &PreferenceStore::valueChanged);
        DownloadSettingsController page;
        QCOMPARE(page.maxConcurrentText(), u"3 个"_s);
        QVERIFY(!page.wifiOnlyDownload());
        QVERIFY(page.autoInstallAfterDownload());
        QVERIFY(page.notificationEnabled());
        QCOMPARE(page.speedLimitText(), u"无限制"_s);
        QCOMPARE(page.speedLimitFieldText(), QString());
        QCOMPARE(page.downloadPath(), u"默认下载路径"_s);
        QCOMPARE(written.size(), 0);
    }

    void anySingleChangeWritesAllSix_data()
    {
        QTest::addColumn<int>("control");
        QTest::addRow("slider") << 0;
        QTest::addRow("wifi switch") << 1;
        QTest::addRow("install switch") << 2;
        QTest::addRow("notification switch") << 3;
        QTest::addRow("speed dialog") << 4;
    }

    void anySingleChangeWritesAllSix()
    {
        QFETCH(int, control);
        TestEnv env;
        DownloadSettingsController page;
        // Attached after construction, so it records just the writes caused by the one control
        // used below.
        QSignalSpy written(PreferenceStore::instance(), &PreferenceStore::valueChanged);
        switch (control) {
        case 0:
            // The slider delivers fractions; 7.9 must be stored as 7, cut off and not rounded to
            // 8.
            page.setMaxConcurrentFromSlider(7.9);
            break;
        case 1:
            page.setWifiOnlyDownload(true);
            break;
        case 2:
            page.setAutoInstallAfterDownload(false);
            break;
        case 3:
            page.setNotificationEnabled(false);
            break;
        default:
            page.applySpeedLimitText(u"5"_s);
        }
        QStringList keys;
        for (const QList<QVariant> &signal : written) {
            keys.append(signal.first().toString());
        }
        // Only one control was used, yet each key must be reported exactly once and in this order,
        // including those still at their default.
        QCOMPARE(keys, Keys);
        PreferenceStore *store = PreferenceStore::instance();
        QCOMPARE(store->getInt(Keys[0]).valueOr(0), control == 0 ? 7 : 3);
        QCOMPARE(store->getBool(Keys[1]).valueOr(false), control == 1);
        QCOMPARE(store->getBool(Keys[2]).valueOr(false), control != 2);
        QCOMPARE(store->getBool(Keys[3]).valueOr(false), control != 3);
        // With no path chosen, the stored value is the display text itself.
        QCOMPARE(store->getString(Keys[4]).valueOr({}), u"默认下载路径"_s);
        // 0.0 means no limit, so the fallback of -1 keeps a missing key from passing as unlimited.
        QCOMPARE(store->getDouble(Keys[5]).valueOr(-1), control == 4 ? 5.0 : 0.0);
    }

    void speedLimitEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("field");
        // The fraction is kept in the store but cut off for display: 2.7 is saved, while label and
        // input field show 2.
        QTest::addRow("2.7") << u"2.7"_s << 2.7 << u"2 MB/s"_s << u"2"_s;
        QTest::addRow("empty") << QString() << 0.0 << u"无限制"_s << QString();
        QTest::addRow("letters") << u"abc"_s << 0.0 << u"无限制"_s << QString();
        QTest::addRow("infinite") << u"inf"_s << 0.0 << u"无限制"_s << QString();
        QTest::addRow("negative") << u"-3"_s << 0.0 << u"无限制"_s << QString();
    }

    void speedLimitEntry()
    {
        QFETCH(QString, text);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(QString, field);
        TestEnv env;
        // Starts from a stored 9, so the rows that expect 0.0 prove that the entry replaced the
        // old limit and was not merely ignored.
        PreferenceStore::instance()->setDouble(u"download_speed_limit"_s, 9.0);
        DownloadSettingsController page;
        QCOMPARE(page.speedLimitFieldText(), u"9"_s);
        page.applySpeedLimitText(text);
        QCOMPARE(PreferenceStore::instance()->getDouble(u"download_speed_limit"_s).valueOr(-1), stored);
        QCOMPARE(page.speedLimitText(), shown);
        QCOMPARE(page.speedLimitFieldText(), field);
    }

    void restoreDefaultsWithoutDialog()
    {
        TestEnv env;
        DownloadSettingsController page;
        page.setMaxConcurrentFromSlider(10);
        page.setWifiOnlyDownload(true);
        page.setAutoInstallAfterDownload(false);
        page.setNotificationEnabled(false);
        page.applySpeedLimitText(u"4"_s);
        page.restoreDefaults();
        QCOMPARE(page.maxConcurrentText(), u"3 个"_s);
        QVERIFY(!page.wifiOnlyDownload());
        QVERIFY(page.autoInstallAfterDownload());
        QVERIFY(page.notificationEnabled());
        QCOMPARE(page.speedLimitText(), u"无限制"_s);
        QCOMPARE(MessageQueue::instance()->texts().last(), u"设置已重置为默认值"_s);
        // A second controller reads the store afresh, which shows that the reset was saved and did
        // not only change the first page.
        DownloadSettingsController reopened;
        QCOMPARE(reopened.maxConcurrentText(), u"3 个"_s);
        QVERIFY(!reopened.wifiOnlyDownload());
    }

    void messages()
    {
        TestEnv env;
        DownloadSettingsController page;
        page.requestPathChange();
        page.confirmCleanCache();
        // Both messages wait in the queue, in the order they were raised.
        QCOMPARE(MessageQueue::instance()->texts(), (QStringList { u"此功能暂未开放，敬请期待"_s, u"缓存清理完成，释放了 0 B"_s }));
        QCOMPARE(page.downloadPath(), u"默认下载路径"_s);
        MessageQueue::instance()->dismiss();
        QCOMPARE(MessageQueue::instance()->color(), QColor(0x00D68F));
    }
};

QTEST_GUILESS_MAIN(TestDownloadSettings)
#include "tst_downloadsettings.moc"
