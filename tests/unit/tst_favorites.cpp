#include "favorites.h"
#include "preferencestore.h"
#include "testenv.h"

#include <QTest>

using namespace Qt::StringLiterals;

class FavoritesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listRules()
    {
        TestEnv env;
        QVERIFY(Favorites::ids().isEmpty());
        QVERIFY(Favorites::add(42));
        QVERIFY(Favorites::add(7));
        // Adding again writes nothing: the detail page never duplicates an id.
        QVERIFY(!Favorites::add(42));
        QCOMPARE(Favorites::ids(), QStringList({u"42"_s, u"7"_s}));

        // The favourites page's undo appends at the end, duplicate or not.
        Favorites::append(7);
        QCOMPARE(Favorites::ids(), QStringList({u"42"_s, u"7"_s, u"7"_s}));
        // Removing takes only the first equal element.
        Favorites::remove(7);
        QCOMPARE(Favorites::ids(), QStringList({u"42"_s, u"7"_s}));
        Favorites::remove(999);
        QCOMPARE(Favorites::ids(), QStringList({u"42"_s, u"7"_s}));
        QVERIFY(Favorites::contains(42));
        QVERIFY(!Favorites::contains(4));

        // The list survives a restart in the order it was built.
        TestEnv::reopenStore();
        QCOMPARE(Favorites::ids(), QStringList({u"42"_s, u"7"_s}));

        Favorites::clear();
        QVERIFY(!PreferenceStore::instance()->contains(Favorites::Key));
        QVERIFY(Favorites::ids().isEmpty());
    }

    void storedValueOfAnotherTypeCountsAsEmpty()
    {
        TestEnv env;
        PreferenceStore::instance()->setString(Favorites::Key, u"[1,2]"_s);
        QVERIFY(Favorites::ids().isEmpty());
        QVERIFY(Favorites::add(3));
        QCOMPARE(Favorites::ids(), QStringList({u"3"_s}));
    }
};

QTEST_GUILESS_MAIN(FavoritesTest)
#include "tst_favorites.moc"
