/*
 * Checks the colour and layout arithmetic of the interface, and the way the light or dark choice
 * is stored and announced. The arithmetic tests are table driven: a data function fills rows of
 * inputs with an expected figure or a minimum, and its partner measures one row at a time. The
 * theme tests instead create a TestEnv first, so that the preference store and the theme manager
 * start afresh, and then let the event loop run until the manager reports that it has its theme.
 * Readability is a contrast ratio, and grid sizes come from the panel's width and the gap between
 * cards.
 */
#include "apppalette.h"
#include "apptheme.h"
#include "messagequeue.h"
#include "preferencestore.h"
#include "testenv.h"
#include "thememanager.h"
#include "vipcolors.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots as test functions and finds a function's rows by name, as the
// function's own name with _data added. Renaming one of such a pair means renaming the other.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A shade s below 500 moves each channel (0.5 - s/1000) of the way to white, and one above 500
    // moves it (s/1000 - 0.5) of the way to black, rounded to the nearest whole number. Black at
    // 200 is the case on a half: 255 * 0.3 = 76.5 becomes 77.
    void swatch_data()
    {
        QTest::addColumn<QColor>("input");
        QTest::addColumn<int>("shade");
        QTest::addColumn<QColor>("expected");
        const QColor primary(0x6C5CE7);
        // Red of the primary is 108, so shade 50 gives 108 + 147 * 0.45 = 174.15, which is 174 or
        // 0xAE.
        QTest::addRow("50") << primary << 50 << QColor(0xAEA5F2);
        QTest::addRow("100") << primary << 100 << QColor(0xA79DF1);
        QTest::addRow("500 is the colour") << primary << 500 << primary;
        // Towards black the channel is scaled down: red is 108 * 0.9 = 97.2, which is 97 or 0x61.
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
        // name() gives #RRGGBB without alpha, so opacity needs the check of its own that follows.
        QCOMPARE(swatch.at(shade).name(), expected.name());
        QCOMPARE(swatch.at(shade).alpha(), 255);
    }

    // With nothing stored, the dark start must survive the manager's first read of the store, and
    // that read must not write the default back. A key that is present therefore means that
    // somebody chose a theme.
    void emptyStoreIsDarkAndStaysUnwritten()
    {
        TestEnv env;
        ThemeManager &manager = *ThemeManager::instance();
        // The spy has to exist before the event loop first runs, or the one signal that ends the
        // start could pass unseen and wait() would time out.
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
        // The preference goes in before the manager is first asked for, so that its first read
        // finds it. False stands for light, true for dark.
        PreferenceStore::instance()->setBool(u"app_theme"_s, false);
        ThemeManager &manager = *ThemeManager::instance();
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        // Still dark although light is stored: the stored value takes effect only once the event
        // loop has run and themeChanged has come.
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
        // Lets the signal of the initial load pass and drops it, so that the counts below belong
        // to the setters alone.
        QVERIFY(changed.wait());
        changed.clear();

        manager.setLightTheme();
        manager.setLightTheme();
        // The second call changes nothing and still notifies. The count is read without running
        // the event loop, so the signals have to be emitted inside the setters.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(PreferenceStore::instance()->getBool(u"app_theme"_s).value(), false);

        manager.setDarkTheme();
        // The spy was not cleared in between, so this is the two light calls plus this one.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(PreferenceStore::instance()->getBool(u"app_theme"_s).value(), true);
        QVERIFY(manager.isDarkMode());
    }

    // The VIP card and statistics draw their texts straight on the level's gradient: every
    // text (the 14 px status line being the smallest) must read at 4.5:1 at both ends of it.
    void vipCardTextReadsOnEveryLevel_data()
    {
        // The column type and the type fetched in the test must agree, hence the qint64 casts on
        // the plain numbers.
        QTest::addColumn<qint64>("level");
        QTest::addRow("0 gold") << qint64(0);
        QTest::addRow("1 bronze") << qint64(1);
        QTest::addRow("2 silver") << qint64(2);
        QTest::addRow("3 gold") << qint64(3);
        QTest::addRow("4 purple") << qint64(4);
        QTest::addRow("5 pink") << qint64(5);
        QTest::addRow("9 falls back to gold") << qint64(9);
    }

    void vipCardTextReadsOnEveryLevel()
    {
        QFETCH(qint64, level);
        const auto [first, second] = VipColors::levelGradient(level);
        const QColor text = VipColors::cardTextColor(level);
        // The gradient's two ends are measured separately with the same text colour. A failing end
        // leaves the function at once, so the report names the first one that falls short.
        for (const QColor &stop : { first, second }) {
            QVERIFY2(
                AppPalette::contrast(text, stop) >= 4.5, qPrintable(u"%1 on %2: %3"_s.arg(text.name(), stop.name()).arg(AppPalette::contrast(text, stop))));
        }
    }

    void contrastFigures_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("expected");
        // The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances: 1.05 / 0.05
        // = 21 here. White on the primary, whose luminance is about 0.166, gives 1.05 / 0.216 =
        // 4.86.
        QTest::addRow("black on white is the maximum") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::addRow("same colour is the minimum") << QColor(0x6C5CE7) << QColor(0x6C5CE7) << 1.0;
        QTest::addRow("white on primary") << QColor(Qt::white) << QColor(0x6C5CE7) << 4.86;
        // The text is blended over its background before it is measured, so nothing differs and
        // the ratio is 1. Read as opaque black it would come to about 1.43.
        QTest::addRow("fully transparent text vanishes") << QColor(0, 0, 0, 0) << QColor(0x1E2746) << 1.0;
    }

    void contrastFigures()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, expected);
        QVERIFY2(
            qAbs(AppPalette::contrast(foreground, background) - expected) < 0.01, qPrintable(QString::number(AppPalette::contrast(foreground, background))));
    }

    // Every pair of text colour and the surface it is drawn on, in both themes and in the fixed
    // dark palette: 4.5:1 for body text, 3:1 where only large or bold text (18 px, bold 14 px)
    // or a symbol uses the colour.
    void textReadsOnItsBackground_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        const ThemeData &dark = AppTheme::darkTheme();
        const ThemeData &light = AppTheme::lightTheme();
        for (const ThemeData *theme : { &dark, &light }) {
            const QString name = theme->dark ? u"dark"_s : u"light"_s;
            // The theme's name in front keeps the row names of the two passes apart.
            QTest::addRow("%s text on background", qPrintable(name)) << theme->text << theme->background << 4.5;
            QTest::addRow("%s text on card", qPrintable(name)) << theme->text << theme->card << 4.5;
            QTest::addRow("%s text on app bar", qPrintable(name)) << theme->appBarForeground << theme->appBarBackground << 4.5;
            QTest::addRow("%s text in a field", qPrintable(name)) << theme->text << theme->inputFill << 4.5;
            QTest::addRow("%s secondary text on background", qPrintable(name)) << theme->secondaryText << theme->background << 4.5;
            QTest::addRow("%s secondary text on card", qPrintable(name)) << theme->secondaryText << theme->card << 4.5;
            QTest::addRow("%s hint in a field", qPrintable(name)) << theme->inputHint << theme->inputFill << 4.5;
            // The label colour is chosen by readableOn() from the background, so this row tests
            // whether that choice reaches the minimum on the theme's button colour.
            QTest::addRow("%s button label", qPrintable(name)) << AppPalette::readableOn(theme->buttonBackground) << theme->buttonBackground << 4.5;
            QTest::addRow("%s unselected navigation", qPrintable(name)) << theme->navUnselected << theme->navBackground << 4.5;
            QTest::addRow("%s selected navigation symbol", qPrintable(name)) << theme->navSelected << theme->navBackground << 3.0;
            // Sheets and dialogs: the theme sheet's options are raised rows with a subtitle.
            QTest::addRow("%s text on a sheet", qPrintable(name)) << theme->text << theme->surface << 4.5;
            QTest::addRow("%s secondary text on a sheet", qPrintable(name)) << theme->secondaryText << theme->surface << 4.5;
            QTest::addRow("%s text on a raised row", qPrintable(name)) << theme->text << theme->raised << 4.5;
            QTest::addRow("%s secondary text on a raised row", qPrintable(name)) << theme->secondaryText << theme->raised << 4.5;
        }
        const QColor surfaces[] = { AppPalette::background(), AppPalette::surface(), AppPalette::raised() };
        const char *surfaceNames[] = { "background", "surface", "raised" };
        // Surfaces and names are parallel arrays, so a new surface needs an entry in both and a
        // higher bound here.
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("white on %s", surfaceNames[i]) << QColor(Qt::white) << surfaces[i] << 4.5;
            QTest::addRow("muted on %s", surfaceNames[i]) << AppPalette::muted() << surfaces[i] << 4.5;
            QTest::addRow("brand text on %s", surfaceNames[i]) << AppPalette::primaryText() << surfaces[i] << 4.5;
            QTest::addRow("accent on %s", surfaceNames[i]) << AppPalette::accent() << surfaces[i] << 4.5;
            QTest::addRow("success on %s", surfaceNames[i]) << AppPalette::success() << surfaces[i] << 4.5;
            QTest::addRow("warning on %s", surfaceNames[i]) << AppPalette::warning() << surfaces[i] << 4.5;
            // 3:1 is what danger must reach on all three surfaces. The rows after the loop ask
            // 4.5:1 of it on background and surface, while small print on a raised card is tested
            // with dangerText() instead.
            QTest::addRow("danger on %s", surfaceNames[i]) << AppPalette::danger() << surfaces[i] << 3.0;
        }
        QTest::addRow("danger body text on background") << AppPalette::danger() << AppPalette::background() << 4.5;
        QTest::addRow("danger body text on surface") << AppPalette::danger() << AppPalette::surface() << 4.5;
        QTest::addRow("small print on background") << AppPalette::faint() << AppPalette::background() << 4.5;
        QTest::addRow("small print on surface") << AppPalette::faint() << AppPalette::surface() << 4.5;
        // The plain brand colour is held to the large-text minimum; body text in the brand's tone
        // is tested through primaryText() in the loop above.
        QTest::addRow("bold brand title on background") << AppPalette::primary() << AppPalette::background() << 3.0;
        QTest::addRow("bold brand title on surface") << AppPalette::primary() << AppPalette::surface() << 3.0;
        QTest::addRow("label on a danger button") << AppPalette::readableOn(AppPalette::danger()) << AppPalette::danger() << 4.5;
        QTest::addRow("label on a success button") << AppPalette::readableOn(AppPalette::success()) << AppPalette::success() << 4.5;
        QTest::addRow("danger small print on a raised card") << AppPalette::dangerText() << AppPalette::raised() << 4.5;
        QTest::addRow("label on the unsupported-platform button") << AppPalette::readableOn(AppPalette::neutral()) << AppPalette::neutral() << 4.5;
        QTest::addRow("label on a warning badge") << AppPalette::readableOn(AppPalette::warning()) << AppPalette::warning() << 4.5;
        // The profile header's band carries the 14 px second line in white at both its ends.
        QTest::addRow("profile header text at the band's start") << QColor(Qt::white) << AppPalette::headerStart() << 4.5;
        QTest::addRow("profile header text at the band's end") << QColor(Qt::white) << AppPalette::headerEnd() << 4.5;
        // The youth gate's time card: the brand colour while time remains, the coral once it is
        // used up; its 14 px lines in the card's text colour.
        QTest::addRow("time card text") << AppPalette::readableOn(AppPalette::primary()) << AppPalette::primary() << 4.5;
        QTest::addRow("time-used-up card text on coral") << AppPalette::readableOn(AppPalette::danger()) << AppPalette::danger() << 4.5;
        // A message at the bottom and its action, on every colour a message comes in.
        const std::pair<const char *, MessageQueue::Kind> kinds[] = { { "info", MessageQueue::Info }, { "success", MessageQueue::Success },
            { "failure", MessageQueue::Failure }, { "warning", MessageQueue::Warning } };
        for (const auto &[kindName, kind] : kinds) {
            const QColor bar = MessageQueue::colorFor(kind);
            QTest::addRow("%s message and its action", kindName) << AppPalette::readableOn(bar) << bar << 4.5;
        }
    }

    void textReadsOnItsBackground()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        const double measured = AppPalette::contrast(text, background);
        // The message rounds to two decimals but the comparison does not, so a measured 4.496
        // fails against 4.5 while it prints as 4.50.
        QVERIFY2(measured >= minimum, qPrintable(u"%1 on %2: %3"_s.arg(text.name(), background.name()).arg(measured, 0, 'f', 2)));
    }

    // Grids take as many cards as fit and widen them to fill the panel exactly.
    void gridFillsItsPanel_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<int>("columns");
        // The count is the whole part of (available + gap) / (200 + gap), but at least 1: here 166
        // / 216 gives 0, raised to 1.
        QTest::addRow("narrower than one card") << qreal(150) << qreal(16) << 1;
        QTest::addRow("exactly two cards") << qreal(416) << qreal(16) << 2;
        // Three cards need 3 * 200 + 2 * 16 = 632 pixels.
        QTest::addRow("one pixel short of three") << qreal(631) << qreal(16) << 2;
        // The panel is 966 wide, and (966 + 20) / 220 = 4.48 gives 4 columns.
        QTest::addRow("1600 window categories panel") << qreal(1600 - 250 - 48 - 32 - 304) << qreal(20) << 4;
        QTest::addRow("1920 window online list") << qreal(1920 - 48) << qreal(20) << 8;
    }

    void gridFillsItsPanel()
    {
        QFETCH(qreal, available);
        QFETCH(qreal, gap);
        QFETCH(int, columns);
        QCOMPARE(AppPalette::gridColumns(available, gap), columns);
        const qreal cell = AppPalette::gridCellWidth(available, gap);
        // A cell includes its gap, so the card is the cell less the gap. It may be narrower than
        // 200 only where the panel itself is, as in the 150 pixel row.
        QVERIFY(cell - gap >= qMin<qreal>(200, available));
        // What is left beside the last column is less than one pixel per column.
        QVERIFY(available + gap - columns * cell < columns);
    }

    // Before the grid has its width its cells are a card wide, not a few pixels.
    void gridNotLaidOutHasCardSizedCells()
    {
        // The third argument is the card's width, and the cell is that plus the gap: 200 + 20 =
        // 220. A negative width, as in the next line, counts as no width yet.
        QCOMPARE(AppPalette::gridCellWidth(0, 20, 200), qreal(220));
        QCOMPARE(AppPalette::gridCellWidth(-32, 16, 180), qreal(196));
    }
};

// A QCoreApplication is enough, since colours are plain values and no window opens; the waits for
// themeChanged need its event loop.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
