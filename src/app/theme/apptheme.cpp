/*
 * Defines the light and dark colour sets, the text styles and a function that derives ten shades
 * from one colour. Each set is filled in by a lambda on the first call and then handed out by
 * reference, so callers share one object that lasts until the process ends. Most colours come from
 * AppPalette, so a change there reaches both themes.
 */
#include "apptheme.h"

#include "apppalette.h"

#include <cmath>

using namespace Qt::StringLiterals;

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
{
}

const ThemeData &AppTheme::lightTheme()
{
    static const ThemeData theme = [] {
        // The light theme's two own colours: its page and its secondary grey.
        const QColor page(0xF8F9FC);
        // Serves as secondary text, input hint, unselected navigation and, at 20 percent opacity,
        // the input border. Changing it means measuring its contrast on raised again.
        const QColor grey(0x6B7280);
        ThemeData t;
        // ThemeData's operator== compares this flag alone, so the two themes have to differ in it.
        t.dark = false;
        t.primary = AppPalette::primary();
        t.background = page;
        t.card = QColor(Qt::white);
        t.surface = QColor(Qt::white);
        // Light enough that the secondary grey keeps 4.5 to 1 on it.
        t.raised = QColor(0xF6F7FA);
        t.outline = QColor(0xD5D8E2);
        t.appBarBackground = page;
        t.appBarForeground = AppPalette::background();
        t.text = AppPalette::background();
        t.secondaryText = grey;
        t.buttonBackground = AppPalette::primary();
        t.buttonText = AppPalette::background();
        t.buttonElevation = 2;
        t.inputFill = QColor(Qt::white);
        t.inputBorder = AppPalette::withAlpha(grey, 0.2);
        t.inputFocusedBorder = AppPalette::primary();
        t.inputHint = grey;
        t.navBackground = QColor(Qt::white);
        t.navElevation = 8;
        t.navSelected = AppPalette::primary();
        t.navUnselected = grey;
        t.systemNavigationBar = page;
        return t;
    }();
    return theme;
}

const ThemeData &AppTheme::darkTheme()
{
    static const ThemeData theme = [] {
        ThemeData t;
        t.dark = true;
        t.primary = AppPalette::primary();
        t.background = AppPalette::background();
        t.card = AppPalette::raised();
        t.surface = AppPalette::surface();
        t.raised = AppPalette::raised();
        t.outline = AppPalette::outline();
        t.appBarBackground = AppPalette::background();
        t.appBarForeground = QColor(Qt::white);
        t.text = QColor(Qt::white);
        t.secondaryText = AppPalette::muted();
        t.buttonBackground = AppPalette::primary();
        t.buttonText = QColor(Qt::white);
        t.buttonElevation = 0;
        t.inputFill = AppPalette::surface();
        t.inputBorder = QColor(Qt::transparent);
        t.inputFocusedBorder = QColor(Qt::transparent);
        t.inputHint = AppPalette::muted();
        t.navBackground = AppPalette::surface();
        t.navElevation = 0;
        t.navSelected = AppPalette::primary();
        t.navUnselected = AppPalette::muted();
        t.systemNavigationBar = AppPalette::background();
        return t;
    }();
    return theme;
}

QString AppTheme::fontFamily()
{
    return u"Noto Sans CJK SC"_s;
}

QString AppTheme::iconFontFamily()
{
    return u"Material Icons"_s;
}

// Moves each channel towards white for the light shades and towards black for the dark ones, by a
// share of the distance left, so results stay within 0 to 255. For a channel of 108, key 50 has ds
// 0.45 and gives 108 + round(147 * 0.45) = 174; key 500 has ds 0 and keeps 108; key 900 has ds
// -0.4 and gives 108 - 43 = 65. The input's alpha is dropped.
std::map<int, QColor> AppTheme::createMaterialColor(const QColor &color)
{
    std::map<int, QColor> swatch;
    const int channels[3] = { color.red(), color.green(), color.blue() };
    for (int i = 0; i < 10; ++i) {
        const double strength = i == 0 ? 0.05 : 0.1 * i;
        const double ds = 0.5 - strength;
        int shade[3];
        for (int c = 0; c < 3; ++c) {
            const int k = ds < 0 ? channels[c] : 255 - channels[c];
            // std::round rounds halves away from zero.
            shade[c] = channels[c] + static_cast<int>(std::round(k * ds));
        }
        // Rounding keeps floating-point error in 0.1 * i from shifting a key.
        swatch[static_cast<int>(std::round(strength * 1000))] = QColor(shade[0], shade[1], shade[2]);
    }
    return swatch;
}

// The keys become strings and QVariantMap sorts them as text, so "50" comes between "400" and
// "500" when iterating; look shades up by key instead.
QVariantMap AppTheme::materialColor(const QColor &color) const
{
    QVariantMap out;
    for (const auto &[key, shade] : createMaterialColor(color)) {
        out.insert(QString::number(key), shade);
    }
    return out;
}

AppTheme::TextStyle AppTheme::textStyle(Style style)
{
    switch (style) {
    case DisplayLarge:
        return { 32, 700, false };
    case DisplayMedium:
        return { 28, 600, false };
    case DisplaySmall:
        return { 24, 600, false };
    case HeadlineLarge:
        return { 20, 600, false };
    case HeadlineMedium:
        return { 18, 500, false };
    case HeadlineSmall:
        return { 16, 500, false };
    case BodyLarge:
        return { 16, 400, false };
    case BodyMedium:
        return { 14, 400, true };
    case BodySmall:
        return { 12, 400, true };
    }
    // Reached for a number outside the enum: body size and weight in the main text colour.
    return { 14, 400, false };
}
