#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One of the eleven fixed catalogue categories. The order of all() is the order of every
// category list on screen; `code` is what the service's category filter and the sidebar use.
struct GameCategory
{
    Q_GADGET
    QML_VALUE_TYPE(gameCategory)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    int index = -1;
    QString code;
    // The display name of the chips, the sidebar, the categories header and the search filters.
    QString name;
    QColor color;
    // A Material Icons ligature name (MaterialIcon { name: category.icon }).
    QString icon;

    [[nodiscard]] bool isValid() const { return index >= 0; }
    bool operator==(const GameCategory &other) const { return code == other.code; }

    [[nodiscard]] static const QList<GameCategory> &all();
    // Exact (lower-case) code; none for anything else.
    [[nodiscard]] static std::optional<GameCategory> fromCode(const QString &code);

    // A record's category text turned into a label: compared lower-cased with the codes, the
    // Chinese "传奇"/"传奇游戏" accepted for legend, anything else returned as received.
    [[nodiscard]] static QString cardLabel(const QString &category);
    [[nodiscard]] static QString detailLabel(const QString &category);

    // "android" -> "Android", "macApple"/"macIntel" -> "macOS", ...; an unknown key unchanged.
    [[nodiscard]] static QString platformLabel(const QString &platformKey);
};

// The category tables for QML: GameCategories.all, GameCategories.cardLabel(game.category), ...
class GameCategories : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A list of gameCategory values in screen order.
    Q_PROPERTY(QVariantList all READ all CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    explicit GameCategories(QObject *parent = nullptr);

    [[nodiscard]] QVariantList all() const;
    [[nodiscard]] int count() const;

    // The category for a code, or an invalid one (index -1) for an unknown code.
    Q_INVOKABLE [[nodiscard]] GameCategory byCode(const QString &code) const;
    Q_INVOKABLE [[nodiscard]] GameCategory at(int index) const;
    // Display name, colour and icon of a code; empty / transparent / "" for an unknown code.
    Q_INVOKABLE [[nodiscard]] QString displayName(const QString &code) const;
    Q_INVOKABLE [[nodiscard]] QColor color(const QString &code) const;
    Q_INVOKABLE [[nodiscard]] QString icon(const QString &code) const;
    Q_INVOKABLE [[nodiscard]] QString cardLabel(const QString &category) const;
    Q_INVOKABLE [[nodiscard]] QString detailLabel(const QString &category) const;
    Q_INVOKABLE [[nodiscard]] QString platformLabel(const QString &platformKey) const;
};
