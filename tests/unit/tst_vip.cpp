/*
 * Checks how a VIP membership turns into colours, badge text, picture addresses and a live avatar
 * item. The static lookups are compared with tables of expected values, while the avatar is built
 * from a small inline QML document and inspected through its named children. Test data travels as
 * JSON through User::fromJson into the item's initial properties, and the tests read back what the
 * bindings made of it. No event loop runs between a property change and most checks, so bindings
 * have to react at once. Where the API base matters, it is set before an address is resolved or an
 * avatar created.
 */
#include "appsettings.h"
#include "avatarpicture.h"
#include "testenv.h"
#include "user.h"
#include "vipavatarlayer.h"
#include "vipcolors.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// The JSON has to be one that User::fromJson accepts, because the optional is dereferenced
// straight after the assertion. An empty object counts as acceptable: the "no user" row depends on
// it.
User userFrom(const QJsonObject &json)
{
    const std::optional<User> user = User::fromJson(json);
    Q_ASSERT(user);
    return *user;
}

// The avatar as the screens create it, without a window.
std::unique_ptr<QQuickItem> createAvatar(QQmlEngine &engine, const User &user, qreal size)
{
    // The engine needs this path to find the Lumora module among the compiled-in resources;
    // without it the import in the inline document fails.
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine);
    component.setData("import Lumora\nVipAnimatedAvatar {}", QUrl(u"qrc:/avatar-test.qml"_s));
    // Initial properties are set before the object is completed, so its bindings see the user and
    // the size from the start. The cast gives null both when creation fails and when the root is
    // not an item.
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties({ { u"user"_s, QVariant::fromValue(user) }, { u"size"_s, size } }));
    if (!item) {
        qWarning() << component.errors();
    }
    // The root object has no parent and belongs to the caller. The engine is passed in from
    // outside because it has to outlive the returned item.
    return std::unique_ptr<QQuickItem>(item);
}

// Searches the whole child tree by objectName. A name that is not found reads as "not running", so
// it is the checks expecting true that prove the animation exists.
bool running(QQuickItem *avatar, const char *name)
{
    QObject *animation = avatar->findChild<QObject *>(QString::fromLatin1(name));
    return animation && animation->property("running").toBool();
}

// Gives null for an unknown name, and the callers use the result directly, so these names must
// stay in step with the objectName values in the QML.
QQuickItem *part(QQuickItem *avatar, const char *name)
{
    return avatar->findChild<QQuickItem *>(QString::fromLatin1(name));
}
}

class TestVip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Levels 1 to 5 have their own colours, and the levels outside that range tested here share
    // those of level 3. The badge follows another rule: a positive level is appended even when it
    // has no colours of its own, so 9 gives "V9", while 0 and -1 both give a bare "V".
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
        // The instance method has to return the same pair as the static one, as a list whose order
        // is first colour, then second.
        QCOMPARE(colors.getLevelGradient(level), QVariantList({ first, second }));
        QCOMPARE(VipColors::badgeText(level), badge);
    }

    // With a base ending in /api/v1, a leading slash keeps just scheme, host and port, so
    // "/static/a.jpg" loses the /api/v1 part. Without the slash the text is appended to the whole
    // base, which gives /api/v1/uploads/a.jpg.
    void pictureAddress_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("url");
        QTest::addRow("absolute https") << u"https://cdn.example.com/a.jpg"_s << u"https://cdn.example.com/a.jpg"_s;
        QTest::addRow("absolute http") << u"http://cdn.example.com/a.jpg"_s << u"http://cdn.example.com/a.jpg"_s;
        QTest::addRow("origin-relative") << u"/static/a.jpg"_s << u"https://svc.example:8443/static/a.jpg"_s;
        QTest::addRow("API-relative") << u"uploads/a.jpg"_s << u"https://svc.example:8443/api/v1/uploads/a.jpg"_s;
        // Of the schemes tried here, http and https make a reference absolute; this one is treated
        // as a plain path behind the base.
        QTest::addRow("scheme-like text is relative") << u"ftp://x/a.jpg"_s << u"https://svc.example:8443/api/v1/ftp://x/a.jpg"_s;
        // An empty reference gives an empty URL, not the bare base.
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

    // The colours and the badge text follow the stored level even when the membership does not
    // count, so the rows expecting false still name the colours of level 4. The vip column decides
    // visibility, animation and size.
    void avatarLayers_data()
    {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<bool>("vip");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<QString>("badge");
        const QJsonObject level4 { { u"isVip"_s, true }, { u"vipLevel"_s, 4 } };
        QTest::addRow("level 4, permanent") << level4 << true << QColor(0x9932CC) << QColor(0x8A2BE2) << u"V4"_s;
        QTest::addRow("level 0 is gold") << QJsonObject { { u"isVip"_s, true }, { u"vipLevel"_s, 0 } } << true << QColor(0xFFD700) << QColor(0xFFA500)
                                         << u"V"_s;
        QTest::addRow("level 9 is gold") << QJsonObject { { u"isVip"_s, true }, { u"vipLevel"_s, 9 } } << true << QColor(0xFFD700) << QColor(0xFFA500)
                                         << u"V9"_s;
        // The flag is still true here; the expiry in the past overrides it.
        QTest::addRow("expired") << QJsonObject { { u"isVip"_s, true }, { u"vipLevel"_s, 4 }, { u"vipExpiry"_s, u"2001-01-01T00:00:00Z"_s } } << false
                                 << QColor(0x9932CC) << QColor(0x8A2BE2) << u"V4"_s;
        QTest::addRow("not VIP") << QJsonObject { { u"vipLevel"_s, 4 } } << false << QColor(0x9932CC) << QColor(0x8A2BE2) << u"V4"_s;
        // With no fields at all, the level reads as 0 and isVip as false, which gives gold and a
        // bare "V" behind hidden layers.
        QTest::addRow("no user") << QJsonObject() << false << QColor(0xFFD700) << QColor(0xFFA500) << u"V"_s;
    }

    void avatarLayers()
    {
        QFETCH(QJsonObject, account);
        QFETCH(bool, vip);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(QString, badge);
        TestEnv env;
        QQmlEngine engine;
        const std::unique_ptr<QQuickItem> avatar = createAvatar(engine, userFrom(account), 80);
        QVERIFY(avatar);
        QCOMPARE(avatar->width(), 80.0);
        QCOMPARE(running(avatar.get(), "rotationAnimation"), vip);
        QCOMPARE(running(avatar.get(), "pulseAnimation"), vip);
        QCOMPARE(running(avatar.get(), "glowAnimation"), vip);
        QCOMPARE(part(avatar.get(), "glow")->isVisible(), vip);
        QCOMPARE(part(avatar.get(), "ring")->isVisible(), vip);
        QCOMPARE(part(avatar.get(), "badge")->isVisible(), vip);
        // The picture disc is 8 smaller inside the ring.
        QCOMPARE(part(avatar.get(), "pictureDisc")->width(), vip ? 72.0 : 80.0);
        auto *ring = qobject_cast<VipAvatarLayer *>(part(avatar.get(), "ring"));
        QCOMPARE(ring->first(), first);
        QCOMPARE(ring->second(), second);
        auto *glow = qobject_cast<VipAvatarLayer *>(part(avatar.get(), "glow"));
        // rgb() leaves the alpha out, so the hue is compared here and the transparency on the next
        // line. The tolerance is needed because QColor stores its channels as integers and cannot
        // hold 0.3 exactly.
        QCOMPARE(glow->first().rgb(), first.rgb());
        QVERIFY(qAbs(glow->first().alphaF() - 0.3f) < 0.01f);
        // The glow is 1.3 times the avatar's size, so 80 gives 104, and it keeps that diameter in
        // the rows where it is hidden.
        QCOMPARE(glow->diameter(), 80 * 1.3);
        QCOMPARE(part(avatar.get(), "badgeText")->property("text").toString(), badge);
        // No picture reference: the default picture.
        QCOMPARE(qobject_cast<AvatarPicture *>(part(avatar.get(), "avatarPicture"))->status(), AvatarPicture::Null);
    }

    void animationsFollowTheMembership()
    {
        TestEnv env;
        QQmlEngine engine;
        const std::unique_ptr<QQuickItem> avatar = createAvatar(engine, userFrom({ { u"isVip"_s, true }, { u"vipLevel"_s, 2 } }), 100);
        QVERIFY(avatar);
        QVERIFY(running(avatar.get(), "pulseAnimation"));
        // Sets a mid-pulse scale by hand, so that the return to 1.0 can be checked without waiting
        // for the animation to move.
        part(avatar.get(), "pictureDisc")->setScale(1.05);

        // The membership ends: everything stops and the picture is back at its size.
        avatar->setProperty("user", QVariant::fromValue(userFrom({ { u"isVip"_s, false }, { u"vipLevel"_s, 2 } })));
        QVERIFY(!running(avatar.get(), "rotationAnimation"));
        QVERIFY(!running(avatar.get(), "pulseAnimation"));
        QVERIFY(!running(avatar.get(), "glowAnimation"));
        QCOMPARE(part(avatar.get(), "pictureDisc")->scale(), 1.0);
        QVERIFY(!part(avatar.get(), "badge")->isVisible());

        // A new level only changes colours.
        avatar->setProperty("user", QVariant::fromValue(userFrom({ { u"isVip"_s, true }, { u"vipLevel"_s, 5 } })));
        // The user before this one was no VIP, so this also proves that a stopped animation starts
        // again on the same item.
        QVERIFY(running(avatar.get(), "rotationAnimation"));
        QCOMPARE(qobject_cast<VipAvatarLayer *>(part(avatar.get(), "ring"))->first(), QColor(0xFF1493));
        QCOMPARE(part(avatar.get(), "badgeText")->property("text").toString(), u"V5"_s);
    }

    void avatarUrlTakesPrecedence()
    {
        TestEnv env;
        AppSettings::setApiBaseForTesting(u"http://127.0.0.1:9/api/v1"_s);
        QQmlEngine engine;
        const std::unique_ptr<QQuickItem> avatar = createAvatar(engine, userFrom({ { u"avatar"_s, u"uploads/mine.jpg"_s } }), 100);
        auto *picture = qobject_cast<AvatarPicture *>(part(avatar.get(), "avatarPicture"));
        QCOMPARE(picture->url().toString(), u"http://127.0.0.1:9/api/v1/uploads/mine.jpg"_s);
        // The user's own picture stays set, yet the address changes at once. The leading slash
        // also drops the /api/v1 part that the first address had.
        avatar->setProperty("avatarUrl", u"/static/other.jpg"_s);
        QCOMPARE(picture->url().toString(), u"http://127.0.0.1:9/static/other.jpg"_s);
        // Nobody answers there: the default picture.
        QTRY_COMPARE(picture->status(), AvatarPicture::Error);
    }

    void emptyReferenceShowsTheDefaultPicture()
    {
        TestEnv env;
        AvatarPicture picture;
        picture.setReference(QString());
        // Null means that no picture was asked for, and Error that a load failed. The default
        // picture stands for both, so the status is what tells them apart.
        QCOMPARE(picture.status(), AvatarPicture::Null);
        QVERIFY(picture.image().isNull());
    }
};

// Qt Quick items need a GUI application, which this macro creates. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestVip)
#include "tst_vip.moc"
