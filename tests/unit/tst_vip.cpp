#include "appsettings.h"
#include "avatarpicture.h"
#include "testenv.h"
#include "vipcolors.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestVip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelColours_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<QString>("badge");
        QTest::addRow("level 0 is gold") << qint64(0) << QColor(0xFFD700) << QColor(0xFFD700) << QColor(0xFFA500) << u"V"_s;
        QTest::addRow("level 1 bronze") << qint64(1) << QColor(0xCD7F32) << QColor(0xCD7F32) << QColor(0xB8860B) << u"V1"_s;
        QTest::addRow("level 2 silver") << qint64(2) << QColor(0xC0C0C0) << QColor(0xC0C0C0) << QColor(0x808080) << u"V2"_s;
        QTest::addRow("level 3 gold") << qint64(3) << QColor(0xFFD700) << QColor(0xFFD700) << QColor(0xFFA500) << u"V3"_s;
        QTest::addRow("level 4 purple") << qint64(4) << QColor(0x9932CC) << QColor(0x9932CC) << QColor(0x8A2BE2) << u"V4"_s;
        QTest::addRow("level 5 pink") << qint64(5) << QColor(0xFF1493) << QColor(0xFF1493) << QColor(0xFF69B4) << u"V5"_s;
        QTest::addRow("level 9 falls back to gold") << qint64(9) << QColor(0xFFD700) << QColor(0xFFD700) << QColor(0xFFA500) << u"V9"_s;
        QTest::addRow("negative level") << qint64(-1) << QColor(0xFFD700) << QColor(0xFFD700) << QColor(0xFFA500) << u"V"_s;
    }

    void levelColours()
    {
        QFETCH(qint64, level);
        QFETCH(QColor, color);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(QString, badge);
        QCOMPARE(VipColors::levelColor(level), color);
        QCOMPARE(VipColors::levelGradient(level).first, first);
        QCOMPARE(VipColors::levelGradient(level).second, second);
        VipColors colors;
        QCOMPARE(colors.getLevelGradient(level), QVariantList({first, second}));
        QCOMPARE(VipColors::badgeText(level), badge);
    }

    void pictureAddress_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("url");
        QTest::addRow("absolute https") << u"https://cdn.example.com/a.jpg"_s << u"https://cdn.example.com/a.jpg"_s;
        QTest::addRow("absolute http") << u"http://cdn.example.com/a.jpg"_s << u"http://cdn.example.com/a.jpg"_s;
        QTest::addRow("origin-relative") << u"/static/a.jpg"_s << u"https://svc.example:8443/static/a.jpg"_s;
        QTest::addRow("API-relative") << u"uploads/a.jpg"_s << u"https://svc.example:8443/api/v1/uploads/a.jpg"_s;
        QTest::addRow("scheme-like text is relative") << u"ftp://x/a.jpg"_s << u"https://svc.example:8443/api/v1/ftp://x/a.jpg"_s;
        QTest::addRow("empty: the default picture") << QString() << QString();
    }

    void pictureAddress()
    {
        QFETCH(QString, reference);
        QFETCH(QString, url);
        TestEnv env;
        AppSettings::setApiBaseForTesting(u"https://svc.example:8443/api/v1"_s);
        QCOMPARE(AvatarPicture::resolve(reference).toString(), url);
    }

    void emptyReferenceShowsTheDefaultPicture()
    {
        TestEnv env;
        AvatarPicture picture;
        picture.setReference(QString());
        QCOMPARE(picture.status(), AvatarPicture::Null);
        QVERIFY(picture.image().isNull());
    }
};

QTEST_MAIN(TestVip)
#include "tst_vip.moc"
