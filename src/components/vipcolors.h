#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <utility>

class QQmlEngine;
class QJSEngine;

// The colours of the VIP levels: one colour and a two-colour gradient per level. Levels other
// than 0 to 5 take the gold of level 0.
class VipColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VipColors(QObject *parent = nullptr);
    static VipColors *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] static QColor levelColor(qint64 level);
    [[nodiscard]] static std::pair<QColor, QColor> levelGradient(qint64 level);

    Q_INVOKABLE [[nodiscard]] QColor getLevelColor(qint64 level) const { return levelColor(level); }
    // [first, second]
    Q_INVOKABLE [[nodiscard]] QVariantList getLevelGradient(qint64 level) const;
    // The text drawn on the level's gradient (the VIP card, the statistics): white on the dark
    // gradients, dark on the light ones (gold, silver, bronze, pink).
    [[nodiscard]] static QColor cardTextColor(qint64 level);
    Q_INVOKABLE [[nodiscard]] QColor getCardTextColor(qint64 level) const { return cardTextColor(level); }
    // The avatar badge: "V3" for level 3, "V" alone below level 1.
    Q_INVOKABLE [[nodiscard]] static QString badgeText(qint64 level);
};
