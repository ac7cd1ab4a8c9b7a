#pragma once

#include "downloaditem.h"
#include "downloadlistmodel.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class DownloadService;

// The download manager's state and every decision about what it shows.
//
// The page shows copies of the three stored lists. Every change to them is the download
// service's: the page asks it (pause, resume, cancel, delete, clear, pause all, resume all)
// and redraws when the service says the lists or the progress changed.
class DownloadManagerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DownloadListModel *downloadingModel READ downloadingModel CONSTANT)
    Q_PROPERTY(DownloadListModel *completedModel READ completedModel CONSTANT)
    Q_PROPERTY(DownloadListModel *pausedModel READ pausedModel CONSTANT)
    Q_PROPERTY(QString downloadingTabText READ downloadingTabText NOTIFY listsChanged)
    Q_PROPERTY(QString completedTabText READ completedTabText NOTIFY listsChanged)
    Q_PROPERTY(QString pausedTabText READ pausedTabText NOTIFY listsChanged)
    Q_PROPERTY(bool hasNewCompleted READ hasNewCompleted NOTIFY listsChanged)
    Q_PROPERTY(bool showStats READ showStats NOTIFY listsChanged)
    Q_PROPERTY(QString totalSpeedText READ totalSpeedText NOTIFY listsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY listsChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY listsChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QString downloadDirectory READ downloadDirectory CONSTANT)

public:
    explicit DownloadManagerController(QObject *parent = nullptr);
    ~DownloadManagerController() override;

    [[nodiscard]] DownloadListModel *downloadingModel() { return &m_downloadingModel; }
    [[nodiscard]] DownloadListModel *completedModel() { return &m_completedModel; }
    [[nodiscard]] DownloadListModel *pausedModel() { return &m_pausedModel; }
    // The cards' texts, as the models hold them.
    [[nodiscard]] QVariantList downloadingItems() const { return toVariant(m_downloading); }
    [[nodiscard]] QVariantList completedItems() const { return toVariant(m_completed); }
    [[nodiscard]] QVariantList pausedItems() const { return toVariant(m_paused); }
    [[nodiscard]] QString downloadingTabText() const;
    [[nodiscard]] QString completedTabText() const;
    [[nodiscard]] QString pausedTabText() const;
    [[nodiscard]] bool hasNewCompleted() const { return m_hasNewCompleted; }
    [[nodiscard]] bool showStats() const { return !m_downloading.isEmpty(); }
    [[nodiscard]] QString totalSpeedText() const;
    [[nodiscard]] int activeCount() const { return static_cast<int>(m_downloading.size()); }
    [[nodiscard]] int waitingCount() const { return static_cast<int>(m_paused.size()); }
    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    [[nodiscard]] QString downloadDirectory() const { return m_downloadDirectory; }

    [[nodiscard]] const QList<DownloadItem> &downloadingList() const { return m_downloading; }
    [[nodiscard]] const QList<DownloadItem> &completedList() const { return m_completed; }
    [[nodiscard]] const QList<DownloadItem> &pausedList() const { return m_paused; }

    // Display rules, shared with the tests.
    [[nodiscard]] static QString percentText(double progress);
    [[nodiscard]] static QString formatDate(const QDateTime &time);
    [[nodiscard]] static double totalSpeed(const QList<DownloadItem> &downloading);
    [[nodiscard]] static QString iconSource(const QString &icon);

    // Reloads every list and the flag from the store (also the pull-to-refresh).
    Q_INVOKABLE void loadDownloadData();
    // The first tab's figures from "downloading_items", when the service has written them.
    Q_INVOKABLE void refreshProgress();

    Q_INVOKABLE void pause(const QString &id);
    Q_INVOKABLE void requestCancel(const QString &id);
    Q_INVOKABLE void confirmCancel(const QString &id);
    Q_INVOKABLE void resume(const QString &id);
    Q_INVOKABLE void requestDelete(const QString &id);
    Q_INVOKABLE void confirmDelete(const QString &id);
    Q_INVOKABLE void open(const QString &id);
    // The top bar's menu ("settings", "folder", "clear", "pause_all", "resume_all") and a
    // finished card's menu ("open", "delete").
    Q_INVOKABLE void menuAction(const QString &value);
    Q_INVOKABLE void cardMenuAction(const QString &value, const QString &id);
    Q_INVOKABLE void confirm(const QString &action, const QString &id);
    Q_INVOKABLE void openDownloadFolder();
    void confirmClear();
    void confirmPauseAll();
    void confirmResumeAll();

    // The resume's transfer: completes when it has ended and the page has reacted.
    QCoro::Task<> resumeTransfer(QString id, QString name);

    void onApplicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void listsChanged();
    void selectedTabChanged();
    // The page opens a confirmation dialog; its confirming button calls confirm(action, id).
    void confirmRequested(const QString &action, const QString &title, const QString &text, const QString &id, bool danger);

private:
    [[nodiscard]] static QVariantList toVariant(const QList<DownloadItem> &items);
    [[nodiscard]] static QVariantMap toVariant(const DownloadItem &item);
    [[nodiscard]] const DownloadItem *findShown(const QList<DownloadItem> &items, const QString &id) const;
    void reload();
    void publish();
    void post(const QString &text);

    DownloadService *m_service;
    QList<DownloadItem> m_downloading;
    QList<DownloadItem> m_completed;
    QList<DownloadItem> m_paused;
    bool m_hasNewCompleted = false;
    int m_selectedTab = 0;
    QString m_downloadDirectory;
    DownloadListModel m_downloadingModel;
    DownloadListModel m_completedModel;
    DownloadListModel m_pausedModel;
};
