#pragma once

#include "game.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class GameService;
class GameListModel;
Q_MOC_INCLUDE("gameservice.h")
Q_MOC_INCLUDE("gamelistmodel.h")

// The categories section: the sidebar's counts and selection, and the list its games panel
// shows. The selection lives only as long as the page; the filter itself is the shared
// service's.
class CategoriesPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GameService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY selectedCategoryChanged)
    // Games per category, in category order; the category text must equal the code exactly.
    Q_PROPERTY(QList<int> counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(GameListModel *panelModel READ panelModel NOTIFY panelChanged)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString panelIcon READ panelIcon NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY panelChanged)
    Q_PROPERTY(bool panelEmpty READ panelEmpty NOTIFY panelChanged)
    // The failed load's reason while there are no games to show; "" otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY panelChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY panelChanged)

public:
    explicit CategoriesPageController(QObject *parent = nullptr);

    [[nodiscard]] GameService *service() const { return m_service; }
    void setService(GameService *service);
    [[nodiscard]] QString selectedCategory() const { return m_selected; }
    [[nodiscard]] QList<int> counts() const { return m_counts; }
    [[nodiscard]] GameListModel *panelModel() const;
    [[nodiscard]] QString panelTitle() const;
    [[nodiscard]] QString panelIcon() const;
    [[nodiscard]] int panelCount() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool panelEmpty() const { return panelCount() == 0; }

    [[nodiscard]] static QList<int> countsFor(const QList<Game> &games);

    // A tap on a sidebar entry: selects it, or clears the selection when it was selected.
    Q_INVOKABLE void toggle(const QString &code);
    // "显示全部".
    Q_INVOKABLE void showAll();
    [[nodiscard]] QString loadError() const;
    [[nodiscard]] bool retrying() const;
    // "重试" of the error view, and F5.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void serviceChanged();
    void selectedCategoryChanged();
    void countsChanged();
    void panelChanged();

private:
    void onServiceChanged();

    QPointer<GameService> m_service;
    QString m_selected;
    QList<int> m_counts;
    QList<Game> m_countedFrom;
    bool m_counted = false;
};
