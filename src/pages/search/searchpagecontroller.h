#pragma once

#include "game.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class GameService;
class GameListModel;
Q_MOC_INCLUDE("gameservice.h")
Q_MOC_INCLUDE("gamelistmodel.h")

// The search page: the field's text, the history of this visit, the chosen category and sort
// order, and which of its three bodies it shows. The searching itself is the shared service's;
// the page keeps no games of its own beyond the sorted view of the service's results.
class SearchPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GameService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool gridMode READ gridMode WRITE setGridMode NOTIFY gridModeChanged)
    Q_PROPERTY(QString sortOption READ sortOption NOTIFY sortOptionChanged)
    Q_PROPERTY(QStringList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString selectedCategoryName READ selectedCategoryName NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QStringList hotTitles READ hotTitles CONSTANT)
    Q_PROPERTY(Body body READ body NOTIFY resultsChanged)
    Q_PROPERTY(GameListModel *resultsModel READ resultsModel CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY resultsChanged)

public:
    enum Body {
        Home,
        NoResults,
        Results,
    };
    Q_ENUM(Body)

    static constexpr int MaxHistory = 10;

    explicit SearchPageController(QObject *parent = nullptr);

    [[nodiscard]] GameService *service() const { return m_service; }
    void setService(GameService *service);
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool gridMode() const { return m_gridMode; }
    void setGridMode(bool grid);
    [[nodiscard]] QString sortOption() const { return m_sortOption; }
    [[nodiscard]] static QStringList sortOptions();
    [[nodiscard]] QString selectedCategory() const { return m_selectedCategory; }
    [[nodiscard]] QString selectedCategoryName() const;
    [[nodiscard]] QStringList history() const { return m_history; }
    [[nodiscard]] static QStringList hotTitles();
    [[nodiscard]] Body body() const;
    [[nodiscard]] GameListModel *resultsModel() const { return m_results; }
    [[nodiscard]] QString countText() const;

    // The titles the history starts from on every visit.
    [[nodiscard]] static QStringList seedHistory();
    // The service's results in the order of a sort option: "推荐" as delivered; "评分" and
    // "下载量" highest first; "最新" newest release first; "大小" the largest installer first,
    // sizes that cannot be read last. Equal keys keep the delivered order.
    [[nodiscard]] static QList<Game> sorted(const QList<Game> &games, const QString &option);
    // A size text read as bytes: "1.5 GB", "850MB", "2.3G", "700 KB", "12 B"; none for
    // anything else.
    [[nodiscard]] static std::optional<double> sizeInBytes(const QString &size);

    // Every edit of the field by the user.
    Q_INVOKABLE void onSearchChanged(const QString &text);
    // The submit key.
    Q_INVOKABLE void onSearchSubmitted(const QString &text);
    // A history chip or a hot title.
    Q_INVOKABLE void selectHistoryItem(const QString &text);
    // The field's clear button and "重新搜索".
    Q_INVOKABLE void clearSearch();
    // "确定" of the "清空搜索历史" confirmation.
    Q_INVOKABLE void clearHistory();
    // A chip of "热门分类".
    Q_INVOKABLE void chooseCategory(const QString &code);
    // The × of the filter chip.
    Q_INVOKABLE void removeCategoryFilter();
    // A row of the sort sheet.
    Q_INVOKABLE void applySorting(const QString &option);
    Q_INVOKABLE void toggleGridMode() { setGridMode(!m_gridMode); }
    Q_INVOKABLE void openDetail(const Game &game);

Q_SIGNALS:
    void serviceChanged();
    void queryChanged();
    void gridModeChanged();
    void sortOptionChanged();
    void selectedCategoryChanged();
    void historyChanged();
    void resultsChanged();
    // The field should take or give up the keyboard focus.
    void focusRequested();
    void focusReleased();

private:
    void setQuery(const QString &text);
    void refreshResults();

    QPointer<GameService> m_service;
    QString m_query;
    bool m_gridMode = false;
    QString m_sortOption;
    QString m_selectedCategory;
    QStringList m_history;
    GameListModel *m_results = nullptr;
    QList<Game> m_resultsSource;
    QString m_resultsSortedBy;
    bool m_resultsValid = false;
};
