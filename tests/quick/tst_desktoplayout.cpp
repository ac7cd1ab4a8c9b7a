#include "apppalette.h"
#include "game.h"
#include "gamelistmodel.h"
#include "gamelistpagecontroller.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "startup.h"
#include "testenv.h"
#include "windowcheck.h"

#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace WindowCheck;

namespace
{
QQuickItem *pagerOf(QQuickItem *frame)
{
    const QList<QQuickItem *> children = frame->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickFlickable")) {
            return child;
        }
    }
    return nullptr;
}

bool stackBusy(QQuickWindow *window)
{
    QQuickItem *stack = item(window, u"navigationStack"_s);
    return !stack || stack->property("busy").toBool();
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The game cards a grid draws, fully grown (their entrance over), in scene coordinates.
QList<QRectF> drawnCards(QQuickItem *grid)
{
    QList<QRectF> cards;
    forEachItem(grid, [&](QQuickItem *item) {
        if (QByteArray(item->metaObject()->className()).startsWith("GameCard") && item->isVisible()) {
            cards.append(sceneRect(item));
        }
    });
    return cards;
}

// The columns a grid view of its width lays out, as many as its cells allow.
int columnsOf(const QQuickItem *grid)
{
    const qreal cell = grid->property("cellWidth").toReal();
    return cell > 0 ? std::max(1, int((grid->width() - grid->property("leftMargin").toReal() - grid->property("rightMargin").toReal() + 0.5) / cell)) : 1;
}

double luminance(QRgb pixel)
{
    return AppPalette::luminance(QColor(pixel));
}

bool near(QRgb a, const QColor &b, int tolerance = 8)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Pushed screens and sections of the main frame, as the rows name them.
enum class Shown { Section, Pushed };
}

class DesktopLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Startup::configureApplication(); }

    void cleanup() { dropWindow(); }

    // Every grid of game cards takes as many columns as fit, its first card on the heading's
    // left edge and no empty band beside its last column as wide as a card.
    void gridsFillTheirPanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<bool>("panelIsParent");
        for (const int width : { 1200, 1600, 1920 }) {
            QTest::addRow("categories %d", width) << width << u"CategoriesPage"_s << 1 << u"categoriesGrid"_s << true;
            QTest::addRow("favourites %d", width) << width << u"FavoritesPage"_s << 2 << u"favoritesGrid"_s << false;
            QTest::addRow("game list %d", width) << width << u"GameListPage"_s << -1 << u"gameListGrid"_s << false;
            QTest::addRow("online games %d", width) << width << u"OnlineGamesPage"_s << -1 << u"onlineGamesGrid"_s << false;
            QTest::addRow("search grid %d", width) << width << u"SearchPage"_s << -1 << u"resultGrid"_s << false;
        }
    }

    void gridsFillTheirPanel()
    {
        QFETCH(int, width);
        QFETCH(QString, screen);
        QFETCH(int, section);
        QFETCH(QString, gridName);
        QFETCH(bool, panelIsParent);

        QVERIFY(openWindow(QSize(width, 1000)));
        QQuickItem *shown = show(screen, section);
        QVERIFY(shown);
        if (screen == u"SearchPage"_s) {
            auto *controller = shown->property("controller").value<QObject *>();
            QVERIFY(controller);
            controller->setProperty("gridMode", true);
            QMetaObject::invokeMethod(controller, "selectHistoryItem", Q_ARG(QString, u"游戏"_s));
        }
        QQuickItem *grid = nullptr;
        QTRY_VERIFY((grid = itemUnder(shown, gridName)));
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 10000);

        // Once the entrance is over every card of the first row has its full size, and the
        // row holds as many cards as the grid's width has columns: a layout at an earlier
        // width (the page still settling) can briefly leave one more in the row.
        QList<QRectF> row;
        const auto firstRow = [&] {
            const QList<QRectF> cards = drawnCards(grid);
            row.clear();
            if (cards.isEmpty()) {
                return false;
            }
            qreal top = cards.first().top();
            for (const QRectF &card : cards) {
                top = std::min(top, card.top());
            }
            for (const QRectF &card : cards) {
                if (std::abs(card.top() - top) < 1) {
                    row.append(card);
                }
            }
            std::sort(row.begin(), row.end(), [](const QRectF &a, const QRectF &b) {
                return a.left() < b.left();
            });
            // Fully grown and in place: every card of the row as wide as the first.
            return std::all_of(row.cbegin(), row.cend(),
                       [&](const QRectF &r) {
                           return std::abs(r.width() - row.first().width()) < 0.5;
                       })
                && grid->property("cellWidth").toReal() - row.first().width() < 24 && row.size() == std::min(grid->property("count").toInt(), columnsOf(grid));
        };
        QTRY_VERIFY_WITH_TIMEOUT(firstRow(), 8000);

        const qreal cell = grid->property("cellWidth").toReal();
        const qreal cardWidth = row.first().width();
        const qreal gap = cell - cardWidth;
        QVERIFY2(cardWidth >= AppPalette::cardWidth() - 1, qPrintable(u"cards shrank to %1"_s.arg(cardWidth)));

        // The panel the grid fills: the games panel beside the categories, else the screen
        // inside the grid's margin.
        const qreal margin = panelIsParent ? 0 : grid->property("leftMargin").toReal();
        const QRectF panel = sceneRect(panelIsParent ? grid->parentItem() : shown).adjusted(margin, 0, -margin, 0);
        const int count = grid->property("count").toInt();
        const int columns = columnsOf(grid);
        QCOMPARE(row.size(), std::min<int>(count, columns));

        const qreal leftBand = row.first().left() - panel.left();
        const qreal lastColumnRight = row.first().left() + columns * cell - gap;
        const qreal rightBand = panel.right() - lastColumnRight;
        const QString figures = u"panel %1..%2, %3 columns of %4, left band %5, right band %6"_s.arg(panel.left())
                                    .arg(panel.right())
                                    .arg(columns)
                                    .arg(cell)
                                    .arg(leftBand)
                                    .arg(rightBand);
        QVERIFY2(std::abs(leftBand) <= 1, qPrintable(u"not aligned with the heading: "_s + figures));
        QVERIFY2(rightBand > -gap - 1 && rightBand < cardWidth, qPrintable(u"empty band: "_s + figures));
        // Nothing drawn past the panel.
        QVERIFY2(row.last().right() <= panel.right() + 1, qPrintable(u"last card overruns: "_s + figures));
    }

    // A section switch that is running when the window is resized across the layout change
    // ends with its section exactly in view.
    void resizeDuringSectionSwitchEndsAligned()
    {
        QVERIFY(openWindow(QSize(1600, 1000)));
        QQuickItem *frame = currentScreen(m_window);
        auto *controller = frame->property("controller").value<QObject *>();
        QQuickItem *pager = pagerOf(frame);
        QVERIFY(controller && pager);

        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 3));
        // Half-way through the 300 ms jump.
        QTRY_VERIFY(pager->property("contentX").toReal() > pager->width() * 0.5);
        m_window->resize(1100, 800);
        QTRY_COMPARE(pager->width(), qreal(1100));
        QTRY_COMPARE(pager->property("contentX").toReal(), 3 * pager->width());
        QCOMPARE(controller->property("selectedIndex").toInt(), 3);
        // And back across, the other way.
        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 1));
        QTRY_VERIFY(pager->property("contentX").toReal() < 2.5 * pager->width());
        m_window->resize(1600, 1000);
        QTRY_COMPARE(pager->width(), qreal(1600 - 250));
        QTRY_COMPARE(pager->property("contentX").toReal(), pager->width());
        QCOMPARE(controller->property("selectedIndex").toInt(), 1);
    }

    // A jump past other sections builds only the one it ends on; the one it leaves stays drawn
    // while it is in view. Watched on every frame of the jumps, there and back, and one that is
    // turned round on its way.
    void jumpBuildsOnlyWhereItEnds()
    {
        QVERIFY(openWindow(QSize(1600, 1000)));
        QQuickItem *frame = currentScreen(m_window);
        auto *controller = frame->property("controller").value<QObject *>();
        QQuickItem *pager = pagerOf(frame);
        QVERIFY(controller && pager);
        QTRY_VERIFY(item(m_window, u"homePage"_s));

        QStringList seen;
        bool leftTooSoon = false;
        int frames = 0;
        const auto connection = connect(m_window, &QQuickWindow::afterAnimating, this, [&] {
            ++frames;
            for (const QString &name : { u"categoriesPage"_s, u"favoritesPage"_s }) {
                if (item(m_window, name) && !seen.contains(name)) {
                    seen.append(name);
                }
            }
            if (pager->property("contentX").toReal() < pager->width() - 1 && !item(m_window, u"homePage"_s)) {
                leftTooSoon = true;
            }
        });
        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 3));
        QTRY_COMPARE(pager->property("contentX").toReal(), 3 * pager->width());
        QTRY_COMPARE(whyNotDrawn(m_window, item(m_window, u"profilePage"_s)), QString());
        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 0));
        QTRY_COMPARE(pager->property("contentX").toReal(), qreal(0));
        QTRY_COMPARE(whyNotDrawn(m_window, item(m_window, u"homePage"_s)), QString());
        // At least a frame within each jump; a slow machine draws few, each still watched.
        QVERIFY2(frames >= 2, "the jumps drew no frames to watch");
        QVERIFY2(seen.isEmpty(), qPrintable(u"built on the way: "_s + seen.join(u", "_s)));
        QVERIFY(!leftTooSoon);

        // Home towards profile, turned round to categories half-way: categories is where it ends.
        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 3));
        QTRY_VERIFY(pager->property("contentX").toReal() > pager->width() * 1.5);
        QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, 1));
        QTRY_COMPARE(pager->property("contentX").toReal(), pager->width());
        disconnect(connection);
        QTRY_COMPARE(whyNotDrawn(m_window, item(m_window, u"categoriesPage"_s)), QString());
        QVERIFY(!item(m_window, u"favoritesPage"_s));
        QTRY_VERIFY(!item(m_window, u"profilePage"_s));
    }

    // Every dialog is the program's one dialog: rounded corners (the page and its shade show
    // there, not the dialog's surface) over a shade that darkens the page.
    void dialogsAreRoundedOverADarkShade_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("source");
        QTest::addRow("download manager confirmation") << u"DownloadManagerPage"_s << -1 << u"confirmDialog"_s << QString();
        QTest::addRow("download speed") << u"DownloadSettingsPage"_s << -1 << u"speedDialog"_s << QString();
        QTest::addRow("download path") << u"DownloadSettingsPage"_s << -1 << u"pathDialog"_s << QString();
        QTest::addRow("download cache") << u"DownloadSettingsPage"_s << -1 << u"cleanDialog"_s << QString();
        QTest::addRow("remove favourite") << u"FavoritesPage"_s << 2 << u"removeFavoriteDialog"_s << QString();
        QTest::addRow("clear favourites") << u"FavoritesPage"_s << 2 << u"clearFavoritesDialog"_s << QString();
        QTest::addRow("clear search history") << u"SearchPage"_s << -1 << u"clearHistoryDialog"_s << QString();
        QTest::addRow("about") << u"ProfilePage"_s << 3 << u"aboutDialog"_s << QString();
        QTest::addRow("invitation share") << u"InvitationRewardsPage"_s << -1 << u"shareDialog"_s << QString();
        QTest::addRow("account deletion") << u"MoreSettingsPage"_s << -1 << u"deleteAccountDialog"_s << QString();
        QTest::addRow("account recovery") << u"LoginPage"_s << -1 << u"recoverDialog"_s << QString();
        QTest::addRow("parental password") << u"YouthModeSettingsPage"_s << -1 << u"youthModePasswordDialog"_s << QString();
        QTest::addRow("new parental password") << u"YouthModeSettingsPage"_s << -1 << u"youthModeNewPasswordDialog"_s << QString();
        QTest::addRow("sign-in required") << u"MoreSettingsPage"_s << -1 << QString() << u"LoginRequiredDialog {}"_s;
        QTest::addRow("download a game") << u"MoreSettingsPage"_s << -1 << QString()
                                         << u"DownloadGameDialog { gameName: \"星际探险\"; gameSize: \"1.2 GB\" }"_s;
    }

    void dialogsAreRoundedOverADarkShade()
    {
        QFETCH(QString, screen);
        QFETCH(int, section);
        QFETCH(QString, dialogName);
        QFETCH(QString, source);

        QVERIFY(openWindow(QSize(1600, 1000)));
        QPointer<QObject> dialog;
        QQuickItem *shown = show(screen, section);
        QVERIFY(shown);
        if (source.isEmpty()) {
            // A screen that loads rebuilds what it shows (the home page its search bar) when
            // the load ends.
            auto *controller = shown->property("controller").value<QObject *>();
            QTRY_VERIFY_WITH_TIMEOUT(!controller || (!controller->property("loading").toBool() && !controller->property("isLoading").toBool()), 10000);
            QTRY_VERIFY(!objects(m_window, dialogName).isEmpty());
            dialog = objects(m_window, dialogName).constFirst();
        } else {
            // The dialogs that cards and the detail page create on demand. They destroy
            // themselves once closed, so this one is left open for the window to take down.
            QQmlComponent component(m_engine.get());
            component.setData((u"import QtQuick\nimport Lumora\n"_s + source).toUtf8(), QUrl(u"qrc:/qt/qml/Lumora/dialogtest.qml"_s));
            dialog = component.createWithInitialProperties({ { u"parent"_s, QVariant::fromValue(m_window->contentItem()) } }, m_engine->rootContext());
            QVERIFY2(dialog, qPrintable(component.errorString()));
            dialog->setParent(m_window->contentItem());
        }

        // The page at rest (its entrances over) before the shade comes.
        QImage before = m_window->grabWindow();
        (void)QTest::qWaitFor(
            [&] {
                QTest::qWait(100);
                const QImage now = m_window->grabWindow();
                return std::exchange(before, now) == now;
            },
            3000);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog && dialog->property("opened").toBool());
        // The entrance (scale and fade) is over.
        QTRY_COMPARE(dialog->property("opacity").toReal(), 1.0);
        QTRY_COMPARE(dialog->property("scale").toReal(), 1.0);
        auto *background = dialog->property("background").value<QQuickItem *>();
        QVERIFY(background);
        QVERIFY(isShown(background));
        QCOMPARE(background->property("radius").toReal(), 16.0);
        const QColor surface = background->property("color").value<QColor>();

        const QImage after = m_window->grabWindow();
        const qreal ratio = after.width() / qreal(m_window->width());
        const QRectF box = sceneRect(background);
        const auto at = [&](const QImage &image, qreal x, qreal y) {
            return image.pixel(QPoint(int(x * ratio), int(y * ratio)));
        };

        // The corner pixels lie outside the rounded surface: none of them shows its colour,
        // while the middle of the left edge does.
        const QList<QPointF> corners
            = { box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-2, 1), box.bottomLeft() + QPointF(1, -2), box.bottomRight() + QPointF(-2, -2) };
        for (const QPointF &corner : corners) {
            QVERIFY2(!near(at(after, corner.x(), corner.y()), surface),
                qPrintable(u"square corner at %1,%2: %3"_s.arg(corner.x()).arg(corner.y()).arg(QColor(at(after, corner.x(), corner.y())).name())));
        }
        QVERIFY2(near(at(after, box.left() + 4, box.center().y()), surface), qPrintable(QColor(at(after, box.left() + 4, box.center().y())).name()));

        // Outside the dialog the page is darker than it was, never washed lighter.
        const QList<QPointF> outside = { QPointF(box.left() / 2, box.center().y()), QPointF(box.center().x(), box.top() / 2),
            QPointF(box.right() + (m_window->width() - box.right()) / 2, box.bottom()) };
        for (const QPointF &point : outside) {
            const double was = luminance(at(before, point.x(), point.y()));
            const double is = luminance(at(after, point.x(), point.y()));
            QVERIFY2(is <= was * 0.7 + 0.001, qPrintable(u"shade at %1,%2: %3 → %4"_s.arg(point.x()).arg(point.y()).arg(was).arg(is)));
        }

        if (source.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
    }

    // A page's header always has a way back: to the page below, or to the main frame when the
    // page was opened as the first screen.
    void pageHeaderLeadsBack_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("profileRow");
        QTest::addRow("download manager from the profile") << u"MainPage"_s << u"menuRow_downloads"_s;
        QTest::addRow("download manager as the first screen") << u"DownloadManagerPage"_s << QString();
        QTest::addRow("download settings as the first screen") << u"DownloadSettingsPage"_s << QString();
        QTest::addRow("youth mode settings from the profile") << u"MainPage"_s << u"menuRow_youthMode"_s;
    }

    void pageHeaderLeadsBack()
    {
        QFETCH(QString, start);
        QFETCH(QString, profileRow);

        QVERIFY(openWindow(QSize(1200, 800), start));
        if (!profileRow.isEmpty()) {
            QQuickItem *profile = show(u"ProfilePage"_s, 3);
            QVERIFY(profile);
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = itemUnder(profile, profileRow)) && isShown(row));
            QQuickItem *frame = currentScreen(m_window);
            QMetaObject::invokeMethod(profile->property("controller").value<QObject *>(), "openMenuRow", Q_ARG(QString, profileRow.mid(8)));
            QTRY_VERIFY(currentScreen(m_window) != frame && !stackBusy(m_window));
        }
        QQuickItem *page = currentScreen(m_window);
        QVERIFY(page && page->objectName() != u"mainPage"_s);
        QQuickItem *back = itemUnder(page, u"backButton"_s);
        QVERIFY(back);
        QTRY_VERIFY2(whyNotDrawn(m_window, back).isEmpty(), qPrintable(whyNotDrawn(m_window, back)));
        click(m_window, back);
        // From a first screen by way of the splash, as a start does.
        QTRY_COMPARE_WITH_TIMEOUT(currentScreenName(m_window), u"mainPage"_s, 15000);
        QTRY_VERIFY(!stackBusy(m_window));
    }

    // A right-to-left name inside a Chinese sentence stands isolated, so the sentence keeps
    // its order; a long one wraps or is cut within its own line and never pushes out what
    // follows it.
    void namesStandIsolatedInSentences_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("labelName");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("followingName");
        QTest::addRow("online game confirmation") << QString() << u"panelMessage"_s << QString() << u" 已在您的默认浏览器中打开。"_s << u"panelInstruction"_s;
        QTest::addRow("unsupported platform dialog") << u"PlatformUnsupportedDialog { platforms: [\"Android\"] }"_s << u"platformMessage"_s << QString()
                                                     << u" 暂时不支持 Windows 平台。"_s << QString();
        QTest::addRow("download dialog") << u"DownloadGameDialog { gameSize: \"1.2 GB\" }"_s << u"downloadMessage"_s << u"准备下载 "_s << QString()
                                         << QString();
    }

    void namesStandIsolatedInSentences()
    {
        QFETCH(QString, source);
        QFETCH(QString, labelName);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, followingName);
        const QString name = u"مغامرة الصحراء الكبرى 2 "_s.repeated(8).trimmed();

        QVERIFY(openWindow(QSize(1200, 800)));
        QQuickItem *root = nullptr;
        if (source.isEmpty()) {
            Game game;
            game.id = 9;
            game.name = name;
            game.isOnlineGame = true;
            game.onlineGameUrl = u"https://play.example/desert"_s;
            QVERIFY(Navigation::instance()->push(u"OnlineGamePage"_s, { { u"game"_s, QVariant::fromValue(game) }, { u"handOverOnOpen"_s, false } }) > 0);
            QTRY_VERIFY(currentScreenName(m_window) == u"onlineGamePage"_s && !stackBusy(m_window));
            root = currentScreen(m_window);
        } else {
            QQmlComponent component(m_engine.get());
            component.setData((u"import QtQuick\nimport Lumora\n"_s + source).toUtf8(), QUrl(u"qrc:/qt/qml/Lumora/isolationtest.qml"_s));
            QObject *dialog = component.createWithInitialProperties(
                { { u"parent"_s, QVariant::fromValue(m_window->contentItem()) }, { u"gameName"_s, name } }, m_engine->rootContext());
            QVERIFY2(dialog, qPrintable(component.errorString()));
            dialog->setParent(m_window->contentItem());
            QMetaObject::invokeMethod(dialog, "open");
            QTRY_VERIFY(dialog->property("opened").toBool());
            root = m_window->contentItem();
        }
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = itemUnder(root, labelName)));
        QCOMPARE(label->property("text").toString(), before + MessageQueue::isolate(name) + after);
        QTRY_VERIFY2(whyNotDrawn(m_window, label).isEmpty(), qPrintable(whyNotDrawn(m_window, label)));
        if (!followingName.isEmpty()) {
            QQuickItem *following = itemUnder(root, followingName);
            QVERIFY(following);
            QVERIFY2(whyNotDrawn(m_window, following).isEmpty(), qPrintable(whyNotDrawn(m_window, following)));
            QVERIFY(sceneRect(following).top() >= sceneRect(label).bottom() - 1);
        }
    }

    // Hundreds of featured games: the row of dots stays inside the page, and the current dot
    // is inside the part of the row that is shown, wherever the carousel stands.
    void carouselDotsStayWithinThePage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("current");
        QTest::addRow("1200 at the first") << 1200 << 0;
        QTest::addRow("1200 in the middle") << 1200 << 150;
        QTest::addRow("1920 at the last") << 1920 << 299;
    }

    void carouselDotsStayWithinThePage()
    {
        QFETCH(int, width);
        QFETCH(int, current);
        QVERIFY(openWindow(QSize(width, 900)));
        QQuickItem *home = show(u"HomePage"_s, 0);
        QVERIFY(home);
        auto *controller = home->property("controller").value<QObject *>();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->property("isLoading").toBool(), 10000);
        auto *featured = controller->property("featuredModel").value<GameListModel *>();
        QVERIFY(featured);
        QList<Game> many;
        for (int i = 0; i < 300; ++i) {
            Game game = m_games.at(i % m_games.size());
            game.id = 1000 + i;
            many.append(game);
        }
        featured->setGames(many);
        controller->setProperty("currentCarouselIndex", current);

        // The section rebuilds its rows when the list changes: the dots are looked up afresh.
        QString why;
        const auto dotsInside = [&] {
            QQuickItem *dots = itemUnder(home, u"carouselDots"_s);
            QQuickItem *dot = itemUnder(home, u"carouselCurrentDot"_s);
            if (!dots || !dot || !(why = whyNotDrawn(m_window, dots)).isEmpty()) {
                return false;
            }
            const QRectF page = sceneRect(home);
            const QRectF row = sceneRect(dots);
            const QRectF current = sceneRect(dot);
            why = u"dots %1..%2 in a page %3..%4, the current one at %5"_s.arg(row.left())
                      .arg(row.right())
                      .arg(page.left())
                      .arg(page.right())
                      .arg(current.left());
            // The current dot slides there; once there it lies inside the shown part of the row.
            return row.left() >= page.left() && row.right() <= page.right() && current.left() >= row.left() - 0.5 && current.right() <= row.right() + 0.5;
        };
        QTRY_VERIFY2(dotsInside(), qPrintable(why));
    }

    // The carousel's face and the online cards' glow are drawn in pieces (an opaque middle
    // between two rounded ends; a ring around the card): the whole shape shows in its colour,
    // also where a card pressed smaller uncovers what lies under it.
    void homeSurfacesAreWhole()
    {
        QVERIFY(openWindow(QSize(1600, 1000)));
        QQuickItem *home = show(u"HomePage"_s, 0);
        QVERIFY(home);
        QQuickItem *carousel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((carousel = itemUnder(home, u"featuredCarousel"_s)) && whyNotDrawn(m_window, carousel).isEmpty(), 10000);
        // It holds still while it has the focus.
        carousel->forceActiveFocus();
        QQuickItem *slide = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((slide = carousel->property("currentItem").value<QQuickItem *>()) && slide->opacity() == 1.0
                && std::abs(carousel->property("offset").toReal() - std::round(carousel->property("offset").toReal())) < 1e-6,
            10000);
        QQuickItem *face = nullptr;
        for (QQuickItem *child : slide->childItems()) {
            face = child->property("fade").isValid() ? child : face;
        }
        QVERIFY(face);
        const QColor background = AppPalette::background();
        const auto over = [&background](const QColor &colour, double alpha) {
            return QColor::fromRgbF(background.redF() + alpha * (colour.redF() - background.redF()),
                background.greenF() + alpha * (colour.greenF() - background.greenF()), background.blueF() + alpha * (colour.blueF() - background.blueF()));
        };
        const QColor glow = over(AppPalette::success(), 0.18);

        QQuickItem *card = nullptr;
        forEachItem(home, [&](QQuickItem *item) {
            const QVariant rowGlow = item->property("glow");
            if (!card && rowGlow.isValid() && rowGlow.value<QColor>().alpha() > 0) {
                forEachItem(item, [&](QQuickItem *inner) {
                    card = !card && QByteArray(inner->metaObject()->className()).startsWith("GameCard") ? inner : card;
                });
            }
        });
        QVERIFY(card);
        // The section and the card have come in: they stand where they are measured.
        QQuickItem *section = itemUnder(home, u"onlineSection"_s);
        QVERIFY(section);
        QTRY_VERIFY_WITH_TIMEOUT(section->opacity() == 1.0 && card->parentItem()->opacity() == 1.0, 10000);

        QString why;
        const auto drawnWhole = [&] {
            const QRectF shape = sceneRect(face);
            const QRectF cardRect = sceneRect(card);
            const QImage frame = m_window->grabWindow();
            // The face's top rows, left of the symbol in its corner: the brand gradient at 80 %.
            for (int i = 0; i <= 10; ++i) {
                const qreal x = shape.left() + 8 + i * (shape.width() - 130) / 10;
                const qreal t = (x - shape.left()) / shape.width();
                const QColor brand = QColor::fromRgbF(AppPalette::primary().redF() + t * (AppPalette::secondary().redF() - AppPalette::primary().redF()),
                    AppPalette::primary().greenF() + t * (AppPalette::secondary().greenF() - AppPalette::primary().greenF()),
                    AppPalette::primary().blueF() + t * (AppPalette::secondary().blueF() - AppPalette::primary().blueF()));
                const QRgb pixel = frame.pixel(QPointF(x, shape.top() + 12).toPoint());
                if (!near(pixel, over(brand, 0.8), 10)) {
                    why = u"face at %1: %2"_s.arg(x).arg(QColor(pixel).name());
                    return false;
                }
            }
            // The glow beside and below the card.
            for (const QPointF &point : { QPointF(cardRect.left() - 1.5, cardRect.center().y()), QPointF(cardRect.center().x(), cardRect.bottom() + 3.5) }) {
                if (!near(frame.pixel(point.toPoint()), glow, 10)) {
                    why = u"glow at %1,%2: %3"_s.arg(point.x()).arg(point.y()).arg(QColor(frame.pixel(point.toPoint())).name());
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(drawnWhole(), qPrintable(why), 10000);

        // Pressed, the card shrinks: the glow still fills the edge it uncovers.
        const QRectF cardRect = sceneRect(card);
        QTest::mousePress(m_window, Qt::LeftButton, {}, cardRect.center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(card->scale(), 0.95), 10000);
        const QRectF pressed = sceneRect(card);
        // The pixel column just inside the ring, between it and the card's shrunk edge.
        const QPoint uncovered(int(std::floor(cardRect.left())) + 3, int(cardRect.center().y()));
        QVERIFY(uncovered.x() + 1 < pressed.left() - 0.5);
        QImage frame;
        QTRY_VERIFY2_WITH_TIMEOUT(near((frame = m_window->grabWindow()).pixel(uncovered), glow, 10), qPrintable(QColor(frame.pixel(uncovered)).name()), 10000);
        // Let go away from the card: no click.
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(2, 2));
    }

    // Signed out, the header says "点击登录": a click on that text opens the sign-in page.
    void signedOutHeaderSignsIn()
    {
        QVERIFY(openWindow(QSize(1200, 800)));
        QQuickItem *profile = show(u"ProfilePage"_s, 3);
        QVERIFY(profile);
        QQuickItem *nameLine = nullptr;
        QTRY_VERIFY((nameLine = itemUnder(profile, u"nameLine"_s)) && whyNotDrawn(m_window, nameLine).isEmpty());
        QCOMPARE(nameLine->property("text").toString(), u"点击登录"_s);
        // Its entrance over, so that the text stands where the click lands.
        QTRY_COMPARE(nameLine->parentItem()->property("opacity").toReal(), 1.0);
        click(m_window, nameLine);
        QTRY_COMPARE(currentScreenName(m_window), u"loginPage"_s);
    }

private:
    bool openWindow(QSize size, const QString &start = u"MainPage"_s)
    {
        m_env = std::make_unique<TestEnv>();
        m_env->startService();
        const QJsonArray catalogue = m_env->request(u"GET"_s, u"/games"_s).value(u"data"_s).toArray();
        m_games.clear();
        QStringList favourites;
        for (const QJsonValue &entry : catalogue) {
            if (std::optional<Game> game = Game::fromJson(entry.toObject())) {
                m_games.append(*game);
                if (favourites.size() < 14) {
                    favourites.append(QString::number(game->id));
                }
            }
        }
        if (m_games.isEmpty()) {
            return false;
        }
        PreferenceStore::instance()->setStringList(u"favorites"_s, favourites);

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = Startup::loadMainWindow(*m_engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(start) } });
        if (!m_window) {
            return false;
        }
        m_window->resize(size);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window)) {
            return false;
        }
        return QTest::qWaitFor([&] {
            const QString name = currentScreenName(m_window);
            return name.compare(start, Qt::CaseInsensitive) == 0 && currentScreen(m_window)->width() == size.width();
        });
    }

    void dropWindow()
    {
        m_engine.reset();
        m_window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    // A section of the main frame, or a screen pushed on it; settled.
    QQuickItem *show(const QString &screen, int section)
    {
        QQuickItem *frame = currentScreen(m_window);
        if (section >= 0) {
            auto *controller = frame->property("controller").value<QObject *>();
            QQuickItem *pager = pagerOf(frame);
            QMetaObject::invokeMethod(controller, "onItemTapped", Q_ARG(int, section));
            if (!QTest::qWaitFor([&] {
                    return pager->property("contentX").toReal() == section * pager->width();
                })) {
                return nullptr;
            }
            const QString objectName = screen.left(1).toLower() + screen.mid(1);
            QQuickItem *shown = nullptr;
            (void)QTest::qWaitFor([&] {
                return (shown = itemUnder(frame, objectName)) != nullptr;
            });
            return shown;
        }
        QVariantMap properties;
        if (screen == u"GameListPage"_s) {
            properties = GameListPageController::pageProperties(u"热门游戏"_s, m_games.mid(0, 30));
        }
        if (Navigation::instance()->push(screen, properties) <= 0) {
            return nullptr;
        }
        if (!QTest::qWaitFor([&] {
                return currentScreen(m_window) != frame && !stackBusy(m_window);
            })) {
            return nullptr;
        }
        return currentScreen(m_window);
    }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QList<Game> m_games;
};

QTEST_MAIN(DesktopLayoutTest)
#include "tst_desktoplayout.moc"
