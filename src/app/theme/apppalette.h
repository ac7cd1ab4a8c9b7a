#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The program's fixed colours: the dark palette that most screens draw in whatever theme is
// selected and that both themes (AppTheme) take their brand and dark colours from, the few
// fixed symbol colours, and the rules that every screen shares for laying out cards and
// measuring text against its background. QML reads every colour from here or from the theme.
class AppPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    // Text and small symbols in the brand colour on the dark surfaces: the brand colour itself
    // measures 2.5 to 3.8 to 1 there, too faint for body text.
    Q_PROPERTY(QColor primaryText READ primaryText CONSTANT)
    // Text in the danger colour on the raised colour, where the danger colour itself measures
    // 4.3 to 1.
    Q_PROPERTY(QColor dangerText READ dangerText CONSTANT)
    // A fill one step darker or lighter, for a pressed or hovered control.
    Q_PROPERTY(QColor primaryPressed READ primaryPressed CONSTANT)
    Q_PROPERTY(QColor primaryHovered READ primaryHovered CONSTANT)
    // A border or a hovered row on the raised colour.
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    // The stars of a rating, the heart of a favourite, the warning symbol of a dialog, and the
    // two messengers' colours on the share sheet.
    Q_PROPERTY(QColor star READ star CONSTANT)
    Q_PROPERTY(QColor heart READ heart CONSTANT)
    Q_PROPERTY(QColor caution READ caution CONSTANT)
    Q_PROPERTY(QColor wechat READ wechat CONSTANT)
    Q_PROPERTY(QColor qq READ qq CONSTANT)
    // Small print below the muted text (5.9 to 1 on the background, 4.6 on the surface).
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    // The rail of a progress bar.
    Q_PROPERTY(QColor track READ track CONSTANT)
    // The gold card of the invitation statistics, and the sign-in page's backdrop.
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor backdropTop READ backdropTop CONSTANT)
    Q_PROPERTY(QColor backdropBottom READ backdropBottom CONSTANT)
    // An avatar without VIP: the disc behind a loading picture, the gradient and person symbol
    // shown when there is no picture.
    Q_PROPERTY(QColor avatarLoading READ avatarLoading CONSTANT)
    Q_PROPERTY(QColor avatarFirst READ avatarFirst CONSTANT)
    Q_PROPERTY(QColor avatarSecond READ avatarSecond CONSTANT)
    Q_PROPERTY(QColor avatarSymbol READ avatarSymbol CONSTANT)
    // The grey of what is not there for this user: a game this platform cannot run, and the edge
    // and progress ring of an avatar without VIP.
    Q_PROPERTY(QColor neutral READ neutral CONSTANT)
    // The two ends of the profile header's band, which carries white text.
    Q_PROPERTY(QColor headerStart READ headerStart CONSTANT)
    Q_PROPERTY(QColor headerEnd READ headerEnd CONSTANT)
    // The shade under every modal dialog and sheet.
    Q_PROPERTY(QColor shade READ shade CONSTANT)
    // The widest a bottom sheet or a list of full-width cards grows on a wide window.
    Q_PROPERTY(int sheetMaxWidth READ sheetMaxWidth CONSTANT)
    Q_PROPERTY(int listMaxWidth READ listMaxWidth CONSTANT)
    // Nominal width of a game card in a grid; the grid widens its cards to fill the panel.
    Q_PROPERTY(int cardWidth READ cardWidth CONSTANT)

public:
    explicit AppPalette(QObject *parent = nullptr);

    [[nodiscard]] static QColor background() { return QColor(0x0D1421); }
    [[nodiscard]] static QColor surface() { return QColor(0x1E2746); }
    [[nodiscard]] static QColor raised() { return QColor(0x2D3651); }
    [[nodiscard]] static QColor primary() { return QColor(0x6C5CE7); }
    [[nodiscard]] static QColor secondary() { return QColor(0xA29BFE); }
    [[nodiscard]] static QColor accent() { return QColor(0x00CEC9); }
    [[nodiscard]] static QColor success() { return QColor(0x00D68F); }
    [[nodiscard]] static QColor danger() { return QColor(0xFF6B6B); }
    [[nodiscard]] static QColor warning() { return QColor(0xFCAC12); }
    [[nodiscard]] static QColor muted() { return QColor(0xB2B9CC); }
    [[nodiscard]] static QColor primaryText() { return secondary(); }
    [[nodiscard]] static QColor dangerText() { return QColor(0xFF8585); }
    [[nodiscard]] static QColor primaryPressed() { return QColor(0x5A4BD6); }
    [[nodiscard]] static QColor primaryHovered() { return QColor(0x7B6CF0); }
    [[nodiscard]] static QColor outline() { return QColor(0x3D4766); }
    [[nodiscard]] static QColor star() { return QColor(0xFFC107); }
    [[nodiscard]] static QColor heart() { return QColor(0xFD79A8); }
    [[nodiscard]] static QColor caution() { return QColor(0xFF9800); }
    [[nodiscard]] static QColor wechat() { return QColor(0x4CAF50); }
    [[nodiscard]] static QColor qq() { return QColor(0x2196F3); }
    [[nodiscard]] static QColor faint() { return QColor(0x8A91A5); }
    [[nodiscard]] static QColor track() { return QColor(0xE0E0E0); }
    [[nodiscard]] static QColor gold() { return QColor(0xFFD700); }
    [[nodiscard]] static QColor amber() { return QColor(0xFFA500); }
    [[nodiscard]] static QColor backdropTop() { return QColor(0x1A1A3A); }
    [[nodiscard]] static QColor backdropBottom() { return QColor(0x0F1B2E); }
    [[nodiscard]] static QColor avatarLoading() { return QColor(0xEEEEEE); }
    [[nodiscard]] static QColor avatarFirst() { return QColor(0xE0E0E0); }
    [[nodiscard]] static QColor avatarSecond() { return QColor(0xBDBDBD); }
    [[nodiscard]] static QColor avatarSymbol() { return QColor(0x757575); }
    [[nodiscard]] static QColor neutral() { return QColor(0x9E9E9E); }
    [[nodiscard]] static QColor headerStart() { return primary(); }
    [[nodiscard]] static QColor headerEnd() { return primaryPressed(); }
    [[nodiscard]] static QColor shade() { return QColor(0, 0, 0, 140); }
    [[nodiscard]] static int sheetMaxWidth() { return 560; }
    [[nodiscard]] static int listMaxWidth() { return 960; }
    [[nodiscard]] static int cardWidth() { return 200; }

    // `color` at `alpha` (0 to 1) opacity.
    Q_INVOKABLE [[nodiscard]] static QColor withAlpha(const QColor &color, qreal alpha)
    {
        QColor out = color;
        out.setAlphaF(static_cast<float>(alpha));
        return out;
    }

    // `top` at `alpha` opacity laid over the opaque `bottom`, as one opaque colour: for a
    // gradient stop that stands for a translucent layer nothing else needs to be drawn under.
    Q_INVOKABLE [[nodiscard]] static QColor over(const QColor &top, qreal alpha, const QColor &bottom);

    // How many cards of the nominal width, `gap` apart, fit in `available`: at least one.
    Q_INVOKABLE [[nodiscard]] static int gridColumns(qreal available, qreal gap, qreal nominal = 200);
    // The cell width (card plus gap) that makes those columns fill `available` exactly, the
    // last card's gap hanging past the edge as the gaps between cards do.
    Q_INVOKABLE [[nodiscard]] static qreal gridCellWidth(qreal available, qreal gap, qreal nominal = 200);

    // WCAG relative luminance and contrast ratio; a translucent foreground is first laid over
    // the background.
    [[nodiscard]] static double luminance(const QColor &color);
    Q_INVOKABLE [[nodiscard]] static double contrast(const QColor &foreground, const QColor &background);
    // White or the dark background colour, whichever reads better on `background`; for a
    // gradient, whichever reads better at its worse end.
    Q_INVOKABLE [[nodiscard]] static QColor readableOn(const QColor &background);
    Q_INVOKABLE [[nodiscard]] static QColor readableOnGradient(const QColor &first, const QColor &second);
};
