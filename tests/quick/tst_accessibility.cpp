#include "downloadlists.h"
#include "downloadservice.h"
#include "game.h"
#include "gamelistpagecontroller.h"
#include "messagequeue.h"
#include "navigation.h"
#include "platform.h"
#include "startup.h"
#include "testenv.h"
#include "windowcheck.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Every screen, opened in the running main window, as a screen reader meets it: whatever takes a
// click is a control of the accessibility tree with a role, a name and an action that does what
// the click does, and no two controls of a screen are told apart by nothing.
namespace
{
// What a page has to be handed when it is opened. The sweep turns this into the property map for
// the push, using games from the test service's catalogue.
enum class Needs {
    Nothing,
    CatalogueGame,
    OnlineGame,
    GameList,
};

// One row of the sweep. The defaults describe the plain case, so { name } alone is a page that is
// pushed without properties and checked both signed in and signed out.
struct Screen
{
    // For a pushed page this is the name given to Navigation; for a section it serves as the label
    // of the test row, since the section is reached by its number.
    QString name;
    int section = -1; // a section of the main frame, switched rather than pushed
    Needs needs = Needs::Nothing;
    int signedIn = -1; // -1: both states, else only in that one
};

const QList<Screen> &screens()
{
    // The position in this list is what a test row carries, so the list is built once and stays
    // the same between the making of the rows and their running.
    static const QList<Screen> list {
        { u"HomePage"_s, 0 },
        { u"CategoriesPage"_s, 1 },
        { u"FavoritesPage"_s, 2 },
        { u"ProfilePage"_s, 3 },
        { u"DownloadManagerPage"_s },
        { u"DownloadSettingsPage"_s },
        { u"GameDetailPage"_s, -1, Needs::CatalogueGame },
        { u"GameListPage"_s, -1, Needs::GameList },
        { u"InvitationRewardsPage"_s },
        { u"LoginPage"_s },
        { u"MoreSettingsPage"_s },
        { u"NotificationSettingsPage"_s },
        { u"OnlineGamePage"_s, -1, Needs::OnlineGame },
        { u"OnlineGamesPage"_s },
        // Signed out these hand over to the sign-in page or close themselves.
        { u"PersonalInfoPage"_s, -1, Needs::Nothing, 1 },
        { u"PlaceholderPage"_s },
        { u"RealNameVerificationPage"_s, -1, Needs::Nothing, 1 },
        { u"SearchPage"_s },
        { u"SupportPage"_s },
        { u"YouthModeSettingsPage"_s },
        { u"YouthModeVerificationPage"_s },
    };
    return list;
}

// Roles a user can act on; anything else (a pane, a client area, a label) is not a control.
bool isControlRole(QAccessible::Role role)
{
    // A clickable thing that shows itself as static text or a pane ends in the default branch, and
    // is then reported as not being a control.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Whether a signal has a handler: QObject keeps that to its subclasses, and a pointer to the
// member, taken through one, is the lawful way in.
struct SignalPeek : QObject
{
    using QObject::isSignalConnected;
};

// The check goes by class name at run time, so Qt Quick's private headers are not needed, and it
// holds for derived types such as the text fields and text areas of Qt Quick Controls.
bool isEditor(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Takes a click: a button of Qt Quick Controls, a MouseArea with a handler, an item with a
// TapHandler, a text field. Views (they only scroll) and hover-only areas do not.
bool takesClick(QQuickItem *item)
{
    // This comes first so that a view is ruled out before its children or handlers are looked at.
    // A disabled item, or one inside a disabled parent, takes no click and is therefore not asked
    // for a name or an action.
    if (item->inherits("QQuickFlickable") || item->inherits("QQuickPopupItem") || !item->isEnabled()) {
        return false;
    }
    // A button counts even with nothing connected to it: a reader meets it as a button all the
    // same.
    if (item->inherits("QQuickAbstractButton") || isEditor(item)) {
        return true;
    }
    if (item->inherits("QQuickMouseArea")) {
        if (item->acceptedMouseButtons() == Qt::NoButton) {
            return false;
        }
        // The signatures must match the meta-object's normalized spelling exactly. One that does
        // not is not found, and an area with just that handler would silently drop out of the
        // check.
        static const QList<QByteArray> handlers { "clicked(QQuickMouseEvent*)", "pressed(QQuickMouseEvent*)", "released(QQuickMouseEvent*)",
            "doubleClicked(QQuickMouseEvent*)", "pressAndHold(QQuickMouseEvent*)" };
        const QMetaObject *meta = item->metaObject();
        for (const QByteArray &handler : handlers) {
            const int index = meta->indexOfSignal(handler.constData());
            // The member pointer has the type of a QObject member, so it can be applied to an item
            // that is no SignalPeek. The index is tested first because -1 names no method.
            if (index >= 0 && (item->*(&SignalPeek::isSignalConnected))(meta->method(index))) {
                return true;
            }
        }
        return false;
    }
    // A pointer handler is a QObject and not an item, so it is found among children() and not
    // among childItems(). Handlers deeper down belong to the items that hold them.
    const auto objects = item->children();
    for (const QObject *object : objects) {
        if (object->inherits("QQuickTapHandler") && object->property("enabled").toBool()) {
            return true;
        }
    }
    return false;
}

// Drawn: visible and opaque all the way up, of some size, and inside the window and every
// ancestor that clips it (the sections the main frame has slid away are not drawn).
bool isDrawn(QQuickItem *item)
{
    qreal opacity = 1;
    // Opacity multiplies down the item tree: an item at 0.1 inside a parent at 0.05 ends at 0.005
    // and counts as not drawn. One hidden ancestor makes the whole product 0.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        opacity *= i->isVisible() ? i->opacity() : 0;
    }
    if (opacity <= 0.01 || item->width() <= 0 || item->height() <= 0) {
        return false;
    }
    QQuickWindow *window = item->window();
    // Scene coordinates make the item, the window and the ancestors comparable. Rectangles that
    // merely touch do not intersect: in a window 1600 wide, a section slid to x = 1600 is out.
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!rect.intersects(QRectF(0, 0, window->width(), window->height()))) {
        return false;
    }
    // Starts at the parent, because an item's own clip cuts its children and not itself.
    for (QQuickItem *i = item->parentItem(); i; i = i->parentItem()) {
        if (i->clip() && !rect.intersects(i->mapRectToScene(QRectF(0, 0, i->width(), i->height())))) {
            return false;
        }
    }
    return true;
}

// Names an item in a failure message by itself and up to four ancestors, outermost first. A null
// item gives an empty string, so the result of a failed cast can be passed in.
QString pathOf(const QQuickItem *item)
{
    QStringList parts;
    for (const QQuickItem *i = item; i && parts.size() < 5; i = i->parentItem()) {
        // QML types carry a generated suffix that can differ between runs; cutting at the first
        // underscore turns MenuRow_QMLTYPE_12 into MenuRow.
        QString part = QString::fromLatin1(i->metaObject()->className()).section(u'_', 0, 0);
        if (!i->objectName().isEmpty()) {
            part += u'#' + i->objectName();
        }
        parts.prepend(part);
    }
    return parts.join(u" > "_s);
}

// A text below a control that says again what the control's own name or description says: a
// reader would read it twice.
QString repeatedText(QAccessibleInterface *control, const QString &name, QAccessibleInterface *node, int depth = 0)
{
    // The control and its name stay the same through the recursion while node moves down, depth
    // first. The search starts with node's children, so the control is not compared with itself,
    // and the depth limit ends it on a very deep tree.
    for (int i = 0; node && depth < 12 && i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child) {
            continue;
        }
        const QString text = child->text(QAccessible::Name).trimmed();
        // With the name "Open settings", a label "settings" is a repeat because the name contains
        // it. A single character counts only when it is the whole name, as one letter or digit
        // turns up inside longer texts by chance.
        if (child->role() == QAccessible::StaticText && !text.isEmpty()
            && (text == name || (text.size() > 1 && (name.contains(text) || control->text(QAccessible::Description).contains(text))))) {
            return text;
        }
        const QString below = repeatedText(control, name, child, depth + 1);
        if (!below.isEmpty()) {
            return below;
        }
    }
    return {};
}

// Collects the objects a reader can reach by going from child to child. An interface without an
// object is not recorded but is still descended into, and the depth limit stops a tree that loops
// back on itself.
void walk(QAccessibleInterface *node, QSet<QObject *> &seen, int depth = 0)
{
    if (!node || depth > 200) {
        return;
    }
    if (QObject *object = node->object()) {
        seen.insert(object);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        walk(node->child(i), seen, depth + 1);
    }
}

// The problems a screen reader user meets on what the window shows; empty when there are none.
QStringList problems(QQuickWindow *window)
{
    // Qt can hand out an interface for an item that its parent does not list as a child, so having
    // an interface proves little. Being in this set shows that the item can be reached from the
    // window.
    QSet<QObject *> tree;
    walk(QAccessible::queryAccessibleInterface(window), tree);

    QStringList found;
    QList<QAccessibleInterface *> controls;
    WindowCheck::forEachItem(window->contentItem(), [&](QQuickItem *item) {
        if (!takesClick(item) || !isDrawn(item)) {
            return;
        }
        // A MouseArea or a TapHandler serves the item it fills: that one is the control.
        QQuickItem *control = nullptr;
        // The item itself is tried before its parent, and the first one with a control role is
        // kept. A missing parent is skipped by the null test.
        for (QQuickItem *candidate : { item, item->parentItem() }) {
            if (!control && candidate && tree.contains(candidate)) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(candidate);
                if (face && isControlRole(face->role())) {
                    control = candidate;
                }
            }
            // Buttons and editors must be controls in their own right, so the loop ends before the
            // parent could stand in for them.
            if (item->inherits("QQuickAbstractButton") || isEditor(item)) {
                break;
            }
        }
        if (!control) {
            found.append(u"%1: not a control of the accessibility tree"_s.arg(pathOf(item)));
            return;
        }
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        // Two click areas can lead to the same control, for example a MouseArea and a TapHandler
        // in one item. Listing it twice would make the duplicate check below report the control
        // against itself.
        if (controls.contains(face)) {
            return;
        }
        controls.append(face);
        // Trimming makes a name of nothing but spaces count as no name. The repeat check runs only
        // for a named control.
        const QString name = face->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) {
            found.append(u"%1: no name"_s.arg(pathOf(control)));
        } else if (const QString repeated = repeatedText(face, name, face); !repeated.isEmpty()) {
            found.append(u"%1 \"%2\": a text inside says \"%3\" again"_s.arg(pathOf(control), name, repeated));
        }
        // An editor is used by focusing it and typing, so no press action is asked of it.
        if (face->role() != QAccessible::EditableText) {
            const QStringList actions = face->actionInterface() ? face->actionInterface()->actionNames() : QStringList();
            // One of the three is enough: a button is pressed, a check box can be toggled, and a
            // slider or spin box is increased. A control without an action interface has an empty
            // list and is reported with empty brackets.
            if (!actions.contains(QAccessibleActionInterface::pressAction()) && !actions.contains(QAccessibleActionInterface::toggleAction())
                && !actions.contains(QAccessibleActionInterface::increaseAction())) {
                found.append(u"%1 \"%2\": no press action (%3)"_s.arg(pathOf(control), name, actions.join(u',')));
            }
        }
    });

    // Two controls may share a name as long as their descriptions differ, as the buttons of two
    // download cards do. The first holder of a key stays in the map, so three alike controls give
    // two reports, both against the first.
    QHash<QString, QAccessibleInterface *> byText;
    for (QAccessibleInterface *face : std::as_const(controls)) {
        const QString name = face->text(QAccessible::Name).trimmed();
        // A nameless control has been reported above already; without this, several of them would
        // be reported again as duplicates of each other.
        if (name.isEmpty()) {
            continue;
        }
        const QString key = name + u'\n' + face->text(QAccessible::Description);
        if (QAccessibleInterface *other = byText.value(key)) {
            found.append(u"\"%1\" names both %2 and %3 with the same description"_s.arg(
                name, pathOf(qobject_cast<QQuickItem *>(other->object())), pathOf(qobject_cast<QQuickItem *>(face->object()))));
        } else {
            byText.insert(key, face);
        }
    }
    return found;
}

// One running window with the service and state folder behind it. Members are destroyed in reverse
// order, so the engine goes before the games and the environment that its pages read from.
struct Fixture
{
    bool signedIn = false;
    TestEnv env;
    QList<Game> games;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not owned here: the window goes when the engine is reset, and the pointer must not be used
    // after that.
    QQuickWindow *window = nullptr;
};
}

class AccessibilityTest : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object, so the variable is set by
    // the time the platform's accessibility bridge starts up.
    static void initMain()
    {
        // Under X the bridge to a screen reader would otherwise switch accessibility off again
        // when it finds no reader's bus.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }

private Q_SLOTS:
    void initTestCase()
    {
        Startup::configureApplication();
        // Launch requests end in this function, which opens nothing and answers that it worked, so
        // a test cannot start a browser or another program through it.
        Platform::setLauncherForTesting([](Platform::LaunchKind, const QUrl &) {
            return true;
        });
        // On from the start, as when a reader is already running: Qt Quick Controls name a
        // button after its text only when accessibility is on as the button is made.
        WindowCheck::actAsScreenReader();
        // A failure here stops the whole run: without active accessibility the later tests would
        // be looking at an empty or half-named tree.
        QVERIFY(QAccessible::isActive());
    }

    void cleanupTestCase()
    {
        // The window is taken down while the launcher replacement is still in place.
        dropFixture();
        Platform::setLauncherForTesting({});
    }

    void everyControlIsNamedAndActionable_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("screen");
        for (const bool signedIn : { false, true }) {
            for (qsizetype i = 0; i < screens().size(); ++i) {
                // The bool becomes 0 or 1 to compare with the row's own setting. Of the 21 screens
                // two need a sign-in, so there are 19 signed-out rows and 21 signed-in ones, 40 in
                // all.
                if (screens().at(i).signedIn == -1 || screens().at(i).signedIn == int(signedIn)) {
                    QTest::addRow("%s %s", signedIn ? "signed in" : "signed out", qPrintable(screens().at(i).name)) << signedIn << int(i);
                }
            }
        }
    }

    void everyControlIsNamedAndActionable()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, screen);
        const Screen &s = screens().at(screen);
        useWindow(signedIn);
        // A QVERIFY that fails inside useWindow leaves just that helper, not this function. The
        // fixture is empty then, so it has to be checked again before it is used.
        QVERIFY(m_fixture && m_fixture->window);
        QQuickWindow *window = m_fixture->window;
        // A row that failed halfway returned before its own way back, and may have left a page on
        // top of the main page.
        if (Navigation::instance()->depth() != 1) {
            Navigation::instance()->clearAndOpenRoute(u"/home"_s);
        }
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
        QQuickItem *frame = WindowCheck::currentScreen(window);
        auto *frameController = frame->property("controller").value<QObject *>();
        QVERIFY(frameController);

        // Picks the first fitting game. One that is not an online game must have screenshots, so
        // that its detail page is checked with that part filled; when nothing fits, a default-made
        // Game is returned.
        const auto game = [&](bool online) {
            for (const Game &g : std::as_const(m_fixture->games)) {
                if (g.isOnlineGame == online && (online || !g.screenshots.isEmpty())) {
                    return g;
                }
            }
            return Game();
        };
        QVariantMap properties;
        switch (s.needs) {
        case Needs::Nothing:
            break;
        case Needs::CatalogueGame:
            properties = { { u"game"_s, QVariant::fromValue(game(false)) }, { u"gameId"_s, game(false).id } };
            break;
        case Needs::OnlineGame:
            properties = { { u"game"_s, QVariant::fromValue(game(true)) }, { u"handOverOnOpen"_s, false } };
            break;
        case Needs::GameList:
            // At most twelve games; mid() gives fewer when the catalogue is shorter.
            properties = GameListPageController::pageProperties(u"热门游戏"_s, m_fixture->games.mid(0, 12));
            break;
        }

        QQuickItem *shown = nullptr;
        // A section is switched to inside the main page, so the current screen stays the frame,
        // and the change shows in selectedIndex instead.
        if (s.section >= 0) {
            QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, s.section));
            QTRY_COMPARE(frameController->property("selectedIndex").toInt(), s.section);
            shown = frame;
        } else {
            QVERIFY(Navigation::instance()->push(s.name, properties) > 0);
            // First the new page has to become the current screen, then the stack's transition has
            // to finish. During it the page being left is still drawn, and its controls would be
            // mixed into the result.
            QTRY_VERIFY(WindowCheck::currentScreen(window) != frame);
            QTRY_VERIFY(!window->findChild<QQuickItem *>(u"navigationStack"_s)->property("busy").toBool());
            shown = WindowCheck::currentScreen(window);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!loading(shown), 10000);

        // Entrances slide items in: what is checked is the screen once they are over.
        QStringList found;
        (void)QTest::qWaitFor(
            [&] {
                // Each poll replaces the list, so after the wait it holds the last look at the
                // screen. A problem that goes away within 1500 ms is forgiven, one that stays is
                // reported; that is why the wait's own result is not needed.
                found = problems(window);
                return found.isEmpty();
            },
            1500);

        // The way back comes before the verdict, because QFAIL returns at once and the next row
        // expects the home section.
        if (s.section >= 0) {
            QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, 0));
        } else {
            Navigation::instance()->clearAndOpenRoute(u"/home"_s);
            QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
        }
        if (!found.isEmpty()) {
            QFAIL(qPrintable(u"\n    "_s + found.join(u"\n    "_s)));
        }
    }

    // The parental password and the SMS code are typed into fields that say they are secret,
    // and the tree never reads the digits back, whatever a reader asks for.
    void passwordFieldsKeepTheirSecret_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<bool>("shown");
        QTest::addRow("parental password as dots") << u"YouthModeVerificationPage"_s << u"parentPasswordField"_s << false;
        // With the eye open the digits are readable on screen, yet the accessibility tree must
        // still give bullets.
        QTest::addRow("parental password shown by the eye") << u"YouthModeVerificationPage"_s << u"parentPasswordField"_s << true;
        QTest::addRow("sms code while typed") << u"LoginPage"_s << u"codeField"_s << false;
    }

    void passwordFieldsKeepTheirSecret()
    {
        QFETCH(QString, page);
        QFETCH(QString, fieldName);
        QFETCH(bool, shown);
        useWindow(false);
        QQuickWindow *window = m_fixture->window;
        QVERIFY(Navigation::instance()->push(page, {}) > 0);
        // Pages are pushed as "LoginPage" while the screen calls itself "loginPage", hence the
        // comparison without regard to case.
        QTRY_VERIFY(WindowCheck::currentScreenName(window).compare(page, Qt::CaseInsensitive) == 0);
        QTRY_VERIFY(!window->findChild<QQuickItem *>(u"navigationStack"_s)->property("busy").toBool());
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = WindowCheck::itemUnder(WindowCheck::currentScreen(window), fieldName)));
        // The named object is either the editor itself or a box around it that offers the editor
        // as its field property.
        QQuickItem *field = box->inherits("QQuickTextInput") ? box : box->property("field").value<QQuickItem *>();
        QVERIFY(field);
        if (shown) {
            box->setProperty("shown", true);
        }

        // Key events are sent to the window, which passes them to the item with active focus, so
        // typing must wait until the field has it.
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char digit : "123456"_L1) {
            QTest::keyClick(window, digit);
        }
        QTRY_COMPARE(field->property("text").toString(), u"123456"_s);
        // Shows that editing works on the real text behind the bullets, and leaves five
        // characters, "12345", for the checks that follow.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(field->property("text").toString(), u"12345"_s);

        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().passwordEdit);
        // Five bullets for five digits: the length may be told, the digits may not.
        const QString bullets(5, QChar(0x2022));
        QCOMPARE(face->text(QAccessible::Value), bullets);
        QVERIFY(!face->text(QAccessible::Name).isEmpty());
        QVERIFY2(!face->text(QAccessible::Name).contains(u'1'), qPrintable(face->text(QAccessible::Name)));
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 5);
        // The text interface is a second way to the content besides the Value text, so it is
        // checked separately.
        QCOMPARE(text->text(0, text->characterCount()), bullets);
        int start = 0;
        int end = 0;
        // Offset 2 in "12345" is the digit 3, with 2 before it and 4 after it. Those are the
        // digits that would leak here, for a single character as well as for a whole word or line.
        for (const auto boundary : { QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary }) {
            QVERIFY(!text->textAtOffset(2, boundary, &start, &end).contains(u'3'));
            QVERIFY(!text->textBeforeOffset(2, boundary, &start, &end).contains(u'2'));
            QVERIFY(!text->textAfterOffset(2, boundary, &start, &end).contains(u'4'));
        }

        field->setProperty("text", QString());
        Navigation::instance()->clearAndOpenRoute(u"/home"_s);
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
    }

    // The message at the bottom (a download done, a failure) is read out as it appears: an
    // alert whose name is the text, and the alert event screen readers speak at once.
    void messagesAreAnnounced()
    {
        useWindow(false);
        QQuickWindow *window = m_fixture->window;
        // The update handler is a plain function pointer, so its lambda cannot capture and the
        // list has to be static. A static list outlives the call and is therefore cleared first.
        static QList<QObject *> alerts;
        alerts.clear();
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->type() == QAccessible::Alert) {
                alerts.append(event->object());
            }
        });
        const QString text = u"星河旅途 下载完成！"_s;
        MessageQueue::instance()->success(text, 60000);
        QQuickItem *card = WindowCheck::item(window, u"messageCard"_s);
        QVERIFY(card);
        QTRY_VERIFY(WindowCheck::isShown(card));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), text);
        // The event may arrive after the card has become visible, so it is waited for.
        QTRY_VERIFY(alerts.contains(card));
        MessageQueue::instance()->clear();
        QAccessible::installUpdateHandler(previous);
        // The card object outlives its message, so its name has to become empty, or a reader would
        // still find the old text there.
        QTRY_COMPARE(face->text(QAccessible::Name), QString());
    }

    // Busy is said: a card's button while its press is being checked (and the reader is told as
    // it starts and as it ends), a download card while it transfers and not while it waits.
    // Disabled is said of a control that cannot be pressed, and told as it changes.
    void busyAndDisabledAreSaid()
    {
        useWindow(false);
        QQuickWindow *window = m_fixture->window;
        QQuickItem *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = drawnItem(window, u"cardActionButton"_s)), 10000);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face);
        QVERIFY(!face->state().busy);

        static QList<std::pair<QObject *, bool>> changes;
        static QList<std::pair<QObject *, bool>> disabling;
        changes.clear();
        disabling.clear();
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->type() != QAccessible::StateChanged) {
                return;
            }
            const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
            if (changed.busy) {
                changes.append({ event->object(), event->accessibleInterface()->state().busy });
            }
            if (changed.disabled) {
                disabling.append({ event->object(), event->accessibleInterface()->state().disabled });
            }
        });
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Signed out, the check ends in a message.
        QTRY_VERIFY(MessageQueue::instance()->texts().contains(u"请先登录"_s));
        QVERIFY(!face->state().disabled);
        button->setEnabled(false);
        QVERIFY(face->state().disabled);
        button->setEnabled(true);
        QVERIFY(!face->state().disabled);
        QAccessible::installUpdateHandler(previous);
        // What lies inside the button is told too; the button itself, once each way.
        disabling.removeIf([button](const std::pair<QObject *, bool> &change) {
            return change.first != button;
        });
        const QList<std::pair<QObject *, bool>> disabledThenEnabled { { button, true }, { button, false } };
        QCOMPARE(disabling, disabledThenEnabled);
        MessageQueue::instance()->clear();
        const QList<std::pair<QObject *, bool>> expected { { button, true }, { button, false } };
        QCOMPARE(changes, expected);
        QVERIFY(!face->state().busy);

        DownloadItem transfer;
        transfer.id = u"a11y-busy"_s;
        transfer.name = u"星河旅途"_s;
        transfer.size = u"1 GB"_s;
        transfer.progress = 0.4;
        transfer.speed = u"2.0 MB/s"_s;
        transfer.status = DownloadStatus::Downloading;
        DownloadItem waiting = transfer;
        waiting.id = u"a11y-waiting"_s;
        waiting.name = u"深海回声"_s;
        waiting.speed.clear();
        waiting.status = DownloadStatus::Paused;
        // The service runs before the transfer is listed, as it does for a real one: a transfer
        // listed before the service starts was left by an earlier run, and it pauses it.
        QVERIFY(DownloadService::instance());
        QVERIFY(DownloadLists::commit({ .downloading = QList { transfer }, .completed = {}, .paused = QList { waiting }, .hasNewCompleted = {} }));
        QVERIFY(Navigation::instance()->push(u"DownloadManagerPage"_s) > 0);
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"downloadManagerPage"_s);
        QHash<QString, QAccessibleInterface *> cards;
        QTRY_VERIFY(WindowCheck::objects(window, u"downloadCard"_s).size() == 2);
        for (QObject *card : WindowCheck::objects(window, u"downloadCard"_s)) {
            QAccessibleInterface *cardFace = QAccessible::queryAccessibleInterface(card);
            QVERIFY(cardFace);
            QCOMPARE(cardFace->role(), QAccessible::ListItem);
            cards.insert(cardFace->text(QAccessible::Name), cardFace);
        }
        QVERIFY(cards.value(transfer.name) && cards.value(waiting.name));
        for (QAccessibleInterface *cardFace : std::as_const(cards)) {
            const QString repeated = repeatedText(cardFace, cardFace->text(QAccessible::Name), cardFace);
            QVERIFY2(repeated.isEmpty(), qPrintable(u"a text inside a download card says \"%1\" again"_s.arg(repeated)));
        }
        QVERIFY(cards.value(transfer.name)->state().busy);
        QVERIFY(!cards.value(waiting.name)->state().busy);
        QVERIFY2(cards.value(transfer.name)->text(QAccessible::Description).contains(u"2.0 MB/s"_s),
            qPrintable(cards.value(transfer.name)->text(QAccessible::Description)));

        QVERIFY(DownloadLists::commit({ .downloading = QList<DownloadItem> {}, .completed = {}, .paused = QList<DownloadItem> {}, .hasNewCompleted = {} }));
        Navigation::instance()->clearAndOpenRoute(u"/home"_s);
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
    }

    // A label inside a control that says the control's name or description again is left out
    // of the tree (not a child, and invisible to a reader that meets it otherwise); the same
    // label stays once the control says something else.
    void repeatedLabelsAreLeftOut()
    {
        useWindow(false);
        QQuickWindow *window = m_fixture->window;
        QQuickItem *frame = WindowCheck::currentScreen(window);
        auto *frameController = frame->property("controller").value<QObject *>();
        QVERIFY(frameController);
        // Section 3 is the profile page, as in the list of screens above.
        QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, 3));
        QTRY_COMPARE(frameController->property("selectedIndex").toInt(), 3);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = drawnItem(window, u"menuRow_personalInfo"_s)));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::MenuItem);

        // Finds the label by the very text the row speaks. When the row's name or description is
        // not shown word for word, this gives null and the check below fails.
        const auto labelSaying = [row](const QString &text) -> QQuickItem * {
            for (QQuickItem *label : row->findChildren<QQuickItem *>()) {
                if (label->inherits("QQuickText") && label->property("text").toString() == text) {
                    return label;
                }
            }
            return nullptr;
        };
        // Qt keeps one interface for an object, so comparing pointers is enough to recognise the
        // label.
        const auto isChild = [face](QAccessibleInterface *label) {
            for (int i = 0; i < face->childCount(); ++i) {
                if (face->child(i) == label) {
                    return true;
                }
            }
            return false;
        };
        QQuickItem *title = labelSaying(face->text(QAccessible::Name));
        QQuickItem *subtitle = labelSaying(face->text(QAccessible::Description));
        QVERIFY(title && subtitle);
        for (QQuickItem *label : { title, subtitle }) {
            QAccessibleInterface *labelFace = QAccessible::queryAccessibleInterface(label);
            QVERIFY(labelFace);
            // The link upwards stays: a reader that reaches the label some other way, such as by
            // pointing at it, can still get from it to the row.
            QCOMPARE(labelFace->parent(), face);
            QVERIFY(!isChild(labelFace));
            QCOMPARE(face->indexOfChild(labelFace), -1);
            QVERIFY(labelFace->state().invisible);
        }

        QObject *attached = nullptr;
        // The object behind the QML Accessible properties is a child of the row and is recognised
        // by its class name.
        for (QObject *object : row->children()) {
            attached = object->inherits("QQuickAccessibleAttached") ? object : attached;
        }
        QVERIFY(attached);
        const QVariant description = attached->property("description");
        // The subtitle no longer repeats what the row says and has to come back into the tree,
        // while the title still repeats the name and stays out.
        attached->setProperty("description", u"另一段说明"_s);
        QAccessibleInterface *subtitleFace = QAccessible::queryAccessibleInterface(subtitle);
        QVERIFY(isChild(subtitleFace));
        QVERIFY(face->indexOfChild(subtitleFace) >= 0);
        QVERIFY(!subtitleFace->state().invisible);
        QVERIFY(!isChild(QAccessible::queryAccessibleInterface(title)));
        // With the old description back the subtitle is left out again, so the choice follows the
        // present text and is not made once for good.
        attached->setProperty("description", description);
        QVERIFY(!isChild(subtitleFace));

        QMetaObject::invokeMethod(frameController, "onItemTapped", Q_ARG(int, 0));
        QTRY_COMPARE(frameController->property("selectedIndex").toInt(), 0);
    }

    // A download card is named like a game card whatever name was stored: cleaned, cut,
    // never empty, and what it shows besides and its buttons' actions are still said.
    void downloadCardNamesAreUsable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("empty") << QString() << u"未命名游戏"_s;
        // 39 characters and the ellipsis make 40 in all.
        QTest::addRow("500 characters cut") << QString(500, u'龙') << QString(39, u'龙') + u'…';
        // The outer spaces, the null, the escape, the line break and the right-to-left override
        // all go. The literal carries its length, so the null in the middle does not cut the
        // string short.
        QTest::addRow("control characters dropped") << u" 星河\u0000\u001b旅途\n\u202e "_s << u"星河旅途"_s;
    }

    void downloadCardNamesAreUsable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, spoken);
        useWindow(false);
        QQuickWindow *window = m_fixture->window;
        DownloadItem transfer;
        transfer.id = u"a11y-name"_s;
        transfer.name = stored;
        transfer.size = u"1 GB"_s;
        transfer.progress = 0.4;
        transfer.speed = u"2.0 MB/s"_s;
        transfer.status = DownloadStatus::Downloading;
        QVERIFY(DownloadLists::commit({ .downloading = QList { transfer }, .completed = {}, .paused = QList<DownloadItem> {}, .hasNewCompleted = {} }));
        QVERIFY(Navigation::instance()->push(u"DownloadManagerPage"_s) > 0);
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"downloadManagerPage"_s);
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = WindowCheck::itemUnder(WindowCheck::currentScreen(window), u"downloadCard"_s)));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), spoken);
        const QString description = face->text(QAccessible::Description);
        // The progress of 0.4 is spoken as a percentage, hence the 40; size and speed are expected
        // just as they were stored.
        QVERIFY2(description.contains(u"1 GB"_s) && description.contains(u"40"_s) && description.contains(u"2.0 MB/s"_s), qPrintable(description));
        // Each of the card's buttons says its action, and of which game.
        int buttons = 0;
        for (QQuickItem *item : card->findChildren<QQuickItem *>()) {
            QAccessibleInterface *button = item->inherits("QQuickAbstractButton") ? QAccessible::queryAccessibleInterface(item) : nullptr;
            if (button && button->role() == QAccessible::Button && item->isVisible()) {
                ++buttons;
                QVERIFY(!button->text(QAccessible::Name).isEmpty());
                // The game's name as description tells apart the equally named buttons of
                // different cards, which the sweep requires. It has to be the cleaned name, not
                // the stored one.
                QCOMPARE(button->text(QAccessible::Description), spoken);
            }
        }
        // Without this the test would pass on a card that has no visible button at all.
        QVERIFY(buttons > 0);

        QVERIFY(DownloadLists::commit({ .downloading = QList<DownloadItem> {}, .completed = {}, .paused = QList<DownloadItem> {}, .hasNewCompleted = {} }));
        Navigation::instance()->clearAndOpenRoute(u"/home"_s);
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
    }

private:
    // The first item of that name drawn in the window.
    static QQuickItem *drawnItem(QQuickWindow *window, const QString &objectName)
    {
        // Delegates of a view share one object name, and the first of them may be scrolled away.
        // Null when none is drawn, so a caller can keep polling.
        for (QObject *object : WindowCheck::objects(window, objectName)) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && isDrawn(item)) {
                return item;
            }
        }
        return nullptr;
    }

    static bool loading(QQuickItem *screen)
    {
        // Controllers use one of two property names. A property that does not exist reads as
        // false, and a screen without a controller counts as ready.
        auto *controller = screen->property("controller").value<QObject *>();
        return controller && (controller->property("loading").toBool() || controller->property("isLoading").toBool());
    }

    void useWindow(bool signedIn)
    {
        // The window is reused as the last test left it, which is why the tests end on the home
        // screen.
        if (m_fixture && m_fixture->signedIn == signedIn) {
            return;
        }
        dropFixture();
        // Kept local until everything has worked: a QVERIFY that fails below destroys the
        // half-built fixture and leaves m_fixture empty, which callers can test for.
        auto fixture = std::make_unique<Fixture>();
        fixture->signedIn = signedIn;
        fixture->env.startService();
        const QJsonArray catalogue = fixture->env.request(u"GET"_s, u"/games"_s).value(u"data"_s).toArray();
        fixture->games = Game::readableFromJson(catalogue);
        QVERIFY(!fixture->games.isEmpty());
        if (signedIn) {
            // The sign-in comes before the main window is loaded, so its pages start out signed
            // in.
            QVERIFY(fixture->env.signIn(u"13800138000"_s));
        }
        fixture->engine = std::make_unique<QQmlApplicationEngine>();
        QQuickWindow *window = Startup::loadMainWindow(*fixture->engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"MainPage"_s) } });
        QVERIFY(window);
        fixture->window = window;
        // The size decides what counts as drawn, because items outside the window are passed over.
        // A fixed one makes the tests look at the same area each time.
        window->resize(1600, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(WindowCheck::currentScreenName(window), u"mainPage"_s);
        m_fixture = std::move(fixture);
    }

    void dropFixture()
    {
        if (!m_fixture) {
            return;
        }
        // The window goes before the state folder and the service it reads from. Its interface
        // goes first: Qt's cache would otherwise hand it to a new window at the same address.
        if (m_fixture->window) {
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(m_fixture->window)) {
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
            }
        }
        m_fixture->engine.reset();
        // Objects deleted later would otherwise still be waiting when the environment goes; this
        // deletes them while the service and state folder still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
    }

    // Empty before the first window, after dropFixture(), and when building a window has failed.
    std::unique_ptr<Fixture> m_fixture;
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
