#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fixed dark colours that most screens draw in whatever theme is selected, and the rules
// that every screen shares for laying out cards and measuring text against its background.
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
