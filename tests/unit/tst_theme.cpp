#include "apptheme.h"
#include "preferencestore.h"
#include "testenv.h"
#include "thememanager.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swatch_data()
    {
        QTest::addColumn<QColor>("input");
        QTest::addColumn<int>("shade");
        QTest::addColumn<QColor>("expected");
        const QColor primary(0x6C5CE7);
        QTest::addRow("50") << primary << 50 << QColor(0xAEA5F2);
        QTest::addRow("100") << primary << 100 << QColor(0xA79DF1);
        QTest::addRow("500 is the colour") << primary << 500 << primary;
        QTest::addRow("600") << primary << 600 << QColor(0x6153D0);
        QTest::addRow("900") << primary << 900 << QColor(0x41378B);
        // 0.5 - 0.2 = 0.3 of the way to white; 127.5 * 0.3 = 38.25 → 38: rounding, not truncation matters at halves
        QTest::addRow("black 200") << QColor(Qt::black) << 200 << QColor(77, 77, 77);
        QTest::addRow("white 900") << QColor(Qt::white) << 900 << QColor(153, 153, 153);
    }

    void swatch()
    {
        QFETCH(QColor, input);
        QFETCH(int, shade);
        QFETCH(QColor, expected);
        const auto swatch = AppTheme::createMaterialColor(input);
        QCOMPARE(swatch.size(), 10u);
        QCOMPARE(swatch.at(shade).name(), expected.name());
        QCOMPARE(swatch.at(shade).alpha(), 255);
    }

    void emptyStoreIsDarkAndStaysUnwritten()
    {
        TestEnv env;
        ThemeManager &manager = *ThemeManager::instance();
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        QVERIFY(manager.isDarkMode());
        QVERIFY(changed.wait());
        QVERIFY(manager.isDarkMode());
        QVERIFY(manager.currentTheme().dark);
        QVERIFY(!PreferenceStore::instance()->contains(u"app_theme"_s));
    }

    void storedLightReplacesTheDarkStart()
    {
        TestEnv env;
        PreferenceStore::instance()->setBool(u"app_theme"_s, false);
        ThemeManager &manager = *ThemeManager::instance();
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        QVERIFY(manager.isDarkMode());
        QVERIFY(changed.wait());
        QVERIFY(!manager.isDarkMode());
        QCOMPARE(manager.currentTheme().background, QColor(0xF8F9FC));
    }

    void settersWriteAndNotifyEvenWhenUnchanged()
    {
        TestEnv env;
        ThemeManager &manager = *ThemeManager::instance();
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        QVERIFY(changed.wait());
        changed.clear();

        manager.setLightTheme();
        manager.setLightTheme();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(PreferenceStore::instance()->getBool(u"app_theme"_s).value(), false);

        manager.setDarkTheme();
        QCOMPARE(changed.size(), 3);
        QCOMPARE(PreferenceStore::instance()->getBool(u"app_theme"_s).value(), true);
        QVERIFY(manager.isDarkMode());
    }
};

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
