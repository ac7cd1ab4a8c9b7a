/*
 * Gives each VIP level its colours, card text colour and badge text, for QML and C++ callers.
 * levelGradient holds the one table; levelColor takes its first stop, and cardTextColor passes
 * both stops to AppPalette, so changing a pair there changes all three.
 */
#include "vipcolors.h"

#include "apppalette.h"

#include <QJSEngine>

VipColors::VipColors(QObject *parent)
    : QObject(parent)
{
}

VipColors *VipColors::create(QQmlEngine *, QJSEngine *)
{
    static VipColors *s_instance = new VipColors;
    // The instance is static and shared by every call, so the QML engine must not take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QColor VipColors::levelColor(qint64 level)
{
    return levelGradient(level).first;
}

std::pair<QColor, QColor> VipColors::levelGradient(qint64 level)
{
    switch (level) {
    case 1:
        return { QColor(0xCD7F32), QColor(0xB8860B) };
    case 2:
        return { QColor(0xC0C0C0), QColor(0x808080) };
    case 4:
        return { QColor(0x9932CC), QColor(0x8A2BE2) };
    case 5:
        return { QColor(0xFF1493), QColor(0xFF69B4) };
    default:
        // 0, 3 and every level without colours of its own are gold.
        return { QColor(0xFFD700), QColor(0xFFA500) };
    }
}

QVariantList VipColors::getLevelGradient(qint64 level) const
{
    const auto [first, second] = levelGradient(level);
    return { first, second };
}

QString VipColors::badgeText(qint64 level)
{
    return level >= 1 ? QStringLiteral("V") + QString::number(level) : QStringLiteral("V");
}

QColor VipColors::cardTextColor(qint64 level)
{
    const auto [first, second] = levelGradient(level);
    return AppPalette::readableOnGradient(first, second);
}
