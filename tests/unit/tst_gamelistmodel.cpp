/*
 * Tests the list model that carries games to the screens, once from C++ and once through a real
 * QML document. The first test counts reset signals to establish when setGames() rebuilds the
 * bound views. The second loads a small component that reads the model's roles, the properties of
 * a game value and the category table, and copies what it finds into properties that the test
 * compares.
 */
#include "game.h"
#include "gamecategory.h"
#include "gamelistmodel.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Ids and names start at 1 but the addresses at 0, so the second game has id 2 and an address
// ending in 1.exe. Windows is the sole platform listed, and no online address is set.
QList<Game> someGames(int count)
{
    QList<Game> games;
    for (int i = 0; i < count; ++i) {
        Game game;
        game.id = i + 1;
        game.name = u"游戏%1"_s.arg(i + 1);
        game.category = u"RPG"_s;
        game.downloadUrls = QMap<QString, QString> { { u"windows"_s, u"https://x/%1.exe"_s.arg(i) } };
        games.append(game);
    }
    return games;
}
}

class TestGameListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Handing the model the list it already shows must not rebuild the views bound to it; the
    // catalogue service does so on every notification.
    void sameListDoesNotReset()
    {
        GameListModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &GameListModel::countChanged);
        const QList<Game> games = someGames(3);

        model.setGames(games);
        model.setGames(games);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(counts.size(), 1);

        QList<Game> copy = games;
        // Gives the copy storage of its own with equal contents. The model still resets, so it
        // recognises a list it already shows by shared storage, not by comparing the games. The
        // count stays 3, hence no further countChanged.
        copy.detach();
        model.setGames(copy);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(counts.size(), 1);

        model.setGames({});
        model.setGames({});
        QCOMPARE(resets.size(), 3);
        QCOMPARE(model.count(), 0);
    }

    // The screens reach games through the model's roles and the `game` value's properties.
    void qmlSeesRolesAndGameProperties()
    {
        GameListModel model;
        model.setGames(someGames(2));

        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Lumora
            Item {
                required property GameListModel source
                property game typed: source.get(1)
                property gameCategory chipCategory: GameCategories.at(3)
                property string name: typed.name
                property string card: source.get(1).cardLabel
                property string url: source.get(1).platformDownloadUrl
                property var platforms: source.get(1).supportedPlatforms
                property bool noOnline: !source.get(1).hasOnlineGameUrl
                property string chip: GameCategories.displayName("legend")
                property string icon: GameCategories.byCode("racing").icon
                property int categories: GameCategories.all.length
                property string roleName
                Repeater {
                    model: source
                    delegate: Item {
                        required property int index
                        required property string name
                        required property var gameId
                        Component.onCompleted: if (index === 0) roleName = name + "#" + gameId
                    }
                }
            }
        )",
            QUrl(u"test.qml"_s));
        // source is a required property, so it must be supplied at creation. The item is declared
        // last and is therefore destroyed before the component, the engine and the model it points
        // to.
        std::unique_ptr<QObject> item(component.createWithInitialProperties({ { u"source"_s, QVariant::fromValue(&model) } }));
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("name").toString(), u"游戏2"_s);
        QCOMPARE(item->property("card").toString(), u"RPG"_s);
        QCOMPARE(item->property("url").toString(), u"https://x/1.exe"_s);
        QCOMPARE(item->property("platforms").toStringList(), QStringList { u"Windows"_s });
        QVERIFY(item->property("noOnline").toBool());
        QCOMPARE(item->property("chip").toString(), u"传奇游戏"_s);
        QCOMPARE(item->property("icon").toString(), u"directions_car"_s);
        QCOMPARE(item->property("chipCategory").value<GameCategory>().code, u"strategy"_s);
        QCOMPARE(item->property("categories").toInt(), 11);
        // Written by the delegate of row 0, which shows that the name and gameId roles reach it.
        QCOMPARE(item->property("roleName").toString(), u"游戏1#1"_s);
    }
};

// Qt Quick items need a GUI application, which the guiless variant does not create.
QTEST_MAIN(TestGameListModel)
#include "tst_gamelistmodel.moc"
