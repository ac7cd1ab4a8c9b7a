#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <map>

// One of the two visual themes: the colours that the toolkit's surfaces (app bars, cards,
// buttons, fields, dialogs, text) take. The brand colour and the dark theme's colours are
// AppPalette's; only the light theme's own greys are written here.
struct ThemeData
{
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor card MEMBER card CONSTANT)
    // A sheet or dialog, a row or option on it, and the edges and handles drawn there.
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor raised MEMBER raised CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor secondaryText MEMBER secondaryText CONSTANT)
    Q_PROPERTY(QColor buttonBackground MEMBER buttonBackground CONSTANT)
    Q_PROPERTY(QColor buttonText MEMBER buttonText CONSTANT)
    Q_PROPERTY(int buttonElevation MEMBER buttonElevation CONSTANT)
    Q_PROPERTY(QColor inputFill MEMBER inputFill CONSTANT)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder CONSTANT)
    Q_PROPERTY(QColor inputFocusedBorder MEMBER inputFocusedBorder CONSTANT)
    Q_PROPERTY(QColor inputHint MEMBER inputHint CONSTANT)
    Q_PROPERTY(QColor navBackground MEMBER navBackground CONSTANT)
    Q_PROPERTY(int navElevation MEMBER navElevation CONSTANT)
    Q_PROPERTY(QColor navSelected MEMBER navSelected CONSTANT)
    Q_PROPERTY(QColor navUnselected MEMBER navUnselected CONSTANT)
    Q_PROPERTY(QColor systemNavigationBar MEMBER systemNavigationBar CONSTANT)

public:
    bool dark = true;
    QColor primary;
    QColor background;
    QColor card;
    QColor surface;
    QColor raised;
    QColor outline;
    QColor appBarBackground;
    QColor appBarForeground;
    QColor text;
    QColor secondaryText;
    QColor buttonBackground;
    QColor buttonText;
    int buttonElevation = 0;
    QColor inputFill;
    QColor inputBorder;
    QColor inputFocusedBorder;
    QColor inputHint;
    QColor navBackground;
    int navElevation = 0;
    QColor navSelected;
    QColor navUnselected;
    QColor systemNavigationBar;

    bool operator==(const ThemeData &other) const { return dark == other.dark; }
};

// The two theme definitions, the shared text styles and the swatch function.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeData lightTheme READ lightTheme CONSTANT)
    Q_PROPERTY(ThemeData darkTheme READ darkTheme CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    explicit AppTheme(QObject *parent = nullptr);

    [[nodiscard]] static const ThemeData &lightTheme();
    [[nodiscard]] static const ThemeData &darkTheme();
    [[nodiscard]] static QString fontFamily();
    [[nodiscard]] static QString iconFontFamily();

    // Ten shades keyed 50, 100, ..., 900 built from one colour.
    [[nodiscard]] static std::map<int, QColor> createMaterialColor(const QColor &color);
    Q_INVOKABLE [[nodiscard]] QVariantMap materialColor(const QColor &color) const;

    // Text styles: size and weight are shared by both themes.
    struct TextStyle
    {
        int size;
        int weight;
        bool secondary;
    };
    enum Style {
        DisplayLarge,
        DisplayMedium,
        DisplaySmall,
        HeadlineLarge,
        HeadlineMedium,
        HeadlineSmall,
        BodyLarge,
        BodyMedium,
        BodySmall,
    };
    Q_ENUM(Style)
    [[nodiscard]] static TextStyle textStyle(Style style);
    Q_INVOKABLE [[nodiscard]] int styleSize(AppTheme::Style style) const { return textStyle(style).size; }
    Q_INVOKABLE [[nodiscard]] int styleWeight(AppTheme::Style style) const { return textStyle(style).weight; }
    Q_INVOKABLE [[nodiscard]] bool styleSecondary(AppTheme::Style style) const { return textStyle(style).secondary; }
};
