#include "apppalette.h"

#include <algorithm>
#include <cmath>

AppPalette::AppPalette(QObject *parent)
    : QObject(parent)
{
}

int AppPalette::gridColumns(qreal available, qreal gap, qreal nominal)
{
    if (available <= 0 || nominal <= 0) {
        return 1;
    }
    // Adding one gap to the panel pairs every card with a gap: 1000 wide, gap 16 and nominal 200
    // give 1016 / 216 = 4.7, so 4 columns.
    return std::max(1, static_cast<int>(std::floor((available + gap) / (nominal + gap))));
}

qreal AppPalette::gridCellWidth(qreal available, qreal gap, qreal nominal)
{
    // A grid that is not laid out yet (created inside a loader, which sizes it afterwards)
    // gets cells of the nominal size: a cell a few pixels wide would have the grid create a
    // card for every few pixels of its height, hundreds of them, only to release them again
    // a moment later.
    if (available <= 0) {
        return std::max<qreal>(gap + 1, nominal + gap);
    }
    const int columns = gridColumns(available, gap, nominal);
    return std::max<qreal>(gap + 1, std::floor((available + gap) / columns));
}

double AppPalette::luminance(const QColor &color)
{
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor AppPalette::over(const QColor &top, qreal alpha, const QColor &bottom)
{
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    const auto mix = [alpha](float above, float below) {
        return static_cast<float>(above * alpha + below * (1 - alpha));
    };
    return QColor::fromRgbF(mix(t.redF(), b.redF()), mix(t.greenF(), b.greenF()), mix(t.blueF(), b.blueF()));
}

double AppPalette::contrast(const QColor &foreground, const QColor &background)
{
    const QColor blended = over(foreground, foreground.toRgb().alphaF(), background);
    const double l1 = luminance(blended);
    const double l2 = luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QColor AppPalette::readableOn(const QColor &background)
{
    return readableOnGradient(background, background);
}

QColor AppPalette::readableOnGradient(const QColor &first, const QColor &second)
{
    const QColor white(Qt::white);
    const QColor dark = AppPalette::background();
    const double onWhite = std::min(contrast(white, first), contrast(white, second));
    const double onDark = std::min(contrast(dark, first), contrast(dark, second));
    // A tie goes to white.
    return onWhite >= onDark ? white : dark;
}
