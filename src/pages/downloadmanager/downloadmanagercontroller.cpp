/*
 * Keeps the page's copies of the downloading, completed and paused lists and hands every change to
 * the download service. When the service reports a change, and after most actions, reload() copies
 * the lists again and publish() turns them into rows for the three models. Progress takes a
 * lighter path: refreshProgress() merges new figures into the downloading copy alone. Cancelling,
 * deleting and the bulk actions take two steps, a confirmRequested signal carrying an action name
 * and then confirm() with that same name.
 */
#include "downloadmanagercontroller.h"

#include "appsettings.h"
#include "downloadservice.h"
#include "game.h"
#include "messagequeue.h"
#include "navigation.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
bool hasText(const std::optional<QString> &text)
{
    // An absent text and a stored empty one both count as no text.
    return text && !text->isEmpty();
}

}

DownloadManagerController::DownloadManagerController(QObject *parent)
    : QObject(parent)
    // The first use of the service turns transfers interrupted by a previous run into paused
    // entries, before this page reads the lists.
    , m_service(DownloadService::instance())
{
    const QString dir = AppSettings::downloadsDir();
    m_downloadDirectory = dir.isEmpty() ? u"未知"_s : QDir::fromNativeSeparators(dir);

    // Read before the signals are connected, so whatever the service emits during this first load
    // does not call back into a page still being built.
    loadDownloadData();

    // The service says when the lists change and when new progress is written; the page
    // redraws then and never polls.
    connect(m_service, &DownloadService::changed, this, &DownloadManagerController::reload);
    connect(m_service, &DownloadService::progressChanged, this, &DownloadManagerController::refreshProgress);

    // The cast gives null under a plain QCoreApplication, which has no application state to
    // follow; the page then works without the reload on activation.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DownloadManagerController::onApplicationStateChanged);
    }
}

DownloadManagerController::~DownloadManagerController() = default;

QString DownloadManagerController::downloadingTabText() const
{
    return u"下载中(%1)"_s.arg(m_downloading.size());
}

QString DownloadManagerController::completedTabText() const
{
    return u"已完成(%1)"_s.arg(m_completed.size());
}

QString DownloadManagerController::pausedTabText() const
{
    return u"已暂停(%1)"_s.arg(m_paused.size());
}

QString DownloadManagerController::percentText(double progress)
{
    // The figure follows the bar, which never runs outside its track: a hand-edited -0.5 or
    // 7 shows 0% or 100%. The small allowance keeps 0.29 × 100 = 28.999… from showing as 28%.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Rounding down keeps 100% for a full bar: 0.999 becomes 99.9 and shows 99%. A NaN or infinite
    // progress was turned into 0 above.
    return QString::number(static_cast<qint64>(std::floor(clamped * 100.0 + 1e-9))) + u"% "_s;
}

QString DownloadManagerController::formatDate(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Month and day are unpadded, hour and minute take two digits: 5 March, 9:07 local time gives
    // 3月5日 09:07.
    return u"%1月%2日 %3:%4"_s.arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().hour(), 2, 10, QChar(u'0'))
        .arg(local.time().minute(), 2, 10, QChar(u'0'));
}

double DownloadManagerController::totalSpeed(const QList<DownloadItem> &downloading)
{
    // Only running entries with a rate count. A failed entry's speed is its failure text,
    // whose digits ("服务器错误 (500)") are no rate at all.
    static const QRegularExpression rate(u"^\\s*(\\d+(?:\\.\\d+)?)\\s*MB/s\\s*$"_s);
    // The pattern must match the whole text, so "2.5 MB/s" adds 2.5 while an empty text or one in
    // another unit adds nothing.
    double total = 0.0;
    for (const DownloadItem &item : downloading) {
        if (item.status != DownloadStatus::Downloading) {
            continue;
        }
        const QRegularExpressionMatch match = rate.match(item.speed);
        if (match.hasMatch()) {
            total += match.captured(1).toDouble();
        }
    }
    return total;
}

QString DownloadManagerController::totalSpeedText() const
{
    return QString::number(totalSpeed(m_downloading), 'f', 1) + u" MB/s"_s;
}

QString DownloadManagerController::iconSource(const QString &icon)
{
    // The icon names a picture among the program's own resources; anything else (an address,
    // an absolute path, a way out of the folder) is not one and shows the gamepad instead.
    if (icon.isEmpty() || icon.contains(u':') || icon.startsWith(u'/') || icon.contains(u".."_s) || icon.contains(u'\\')) {
        return {};
    }
    // The stored name is a path relative to this root: "icons/a.png" becomes
    // "qrc:/qt/qml/Lumora/icons/a.png".
    return u"qrc:/qt/qml/Lumora/"_s + icon;
}

QVariantMap DownloadManagerController::toVariant(const DownloadItem &item)
{
    const bool completed = item.status == DownloadStatus::Completed;
    // A reader says the stored name the way a game card says it: cleaned, cut, never empty.
    Game named;
    named.name = item.name;
    // The keys must equal the names in DownloadListModel's roles(), because data() looks the
    // values up by them. "status" has no role there, yet it still takes part when setRows()
    // compares old and new rows.
    return QVariantMap {
        { u"entryId"_s, item.id },
        { u"name"_s, item.name },
        { u"spokenName"_s, named.spokenName() },
        { u"sizeText"_s, u"大小: "_s + item.size },
        { u"progress"_s, std::clamp(item.progress, 0.0, 1.0) },
        { u"percentText"_s, percentText(item.progress) },
        { u"speed"_s, item.speed },
        { u"status"_s, static_cast<int>(item.status) },
        { u"downloading"_s, item.status == DownloadStatus::Downloading },
        { u"completed"_s, completed },
        { u"completedText"_s, completed && item.completedTime ? u"完成时间: "_s + formatDate(*item.completedTime) : QString() },
        { u"iconSource"_s, iconSource(item.icon) },
    };
}

QVariantList DownloadManagerController::toVariant(const QList<DownloadItem> &items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const DownloadItem &item : items) {
        list.append(toVariant(item));
    }
    return list;
}

const DownloadItem *DownloadManagerController::findShown(const QList<DownloadItem> &items, const QString &id) const
{
    // The pointer reaches into one of the page's own lists and dies when reload() replaces that
    // list, so a caller must copy what it needs before calling anything that can reload. Null
    // means the id is not in the given list, for example because the entry has moved since the
    // card was drawn.
    const qsizetype at = DownloadLists::indexOf(items, id);
    return at >= 0 ? &items.at(at) : nullptr;
}

void DownloadManagerController::post(const QString &text)
{
    MessageQueue::instance()->info(text);
}

void DownloadManagerController::loadDownloadData()
{
    reload();
    // Anything in one of the lists shows that there is stored data, so only an entirely empty page
    // asks for empty lists to be written.
    if (m_downloading.isEmpty() && m_completed.isEmpty() && m_paused.isEmpty()) {
        m_service->storeEmptyListsIfNone();
    }
}

void DownloadManagerController::reload()
{
    m_downloading = m_service->downloadingItems();
    m_completed = m_service->completedItems();
    m_paused = m_service->pausedItems();
    // The red dot stays off while the finished tab is in view.
    m_hasNewCompleted = m_selectedTab != 1 && m_service->hasNewCompleted();
    // Entries that finish while their tab is open count as seen at once. The call is made only
    // while the flag is set, so a reload with nothing new leaves it alone.
    if (m_selectedTab == 1 && m_service->hasNewCompleted()) {
        m_service->markCompletedSeen();
    }
    publish();
}

void DownloadManagerController::publish()
{
    // All three models are filled before listsChanged goes out, so tab texts and counts read in
    // its handlers agree with the rows. A model whose rows are unchanged emits nothing, which
    // makes it cheap to publish all three for a change in one.
    m_downloadingModel.setRows(toVariant(m_downloading));
    m_completedModel.setRows(toVariant(m_completed));
    m_pausedModel.setRows(toVariant(m_paused));
    Q_EMIT listsChanged();
}

void DownloadManagerController::refreshProgress()
{
    const std::optional<QList<DownloadItem>> stored = m_service->readDownloadingItems();
    // Without a readable stored list the figures on screen stay as they are instead of vanishing.
    if (!stored) {
        return;
    }
    QList<DownloadItem> refreshed;
    refreshed.reserve(m_downloading.size());
    for (const DownloadItem &shown : std::as_const(m_downloading)) {
        const qsizetype at = DownloadLists::indexOf(*stored, shown.id);
        // An entry gone from the store drops out here, while one that only the store has waits for
        // reload(): shown A, B against stored B, C leaves B.
        if (at < 0) {
            continue;
        }
        const DownloadItem &latest = stored->at(at);
        // Starting from the shown copy lets only the figures and the status move. The address and
        // the file name keep their shown values and are filled from the store only where they were
        // absent.
        DownloadItem item = shown;
        item.progress = latest.progress;
        item.speed = latest.speed;
        item.status = latest.status;
        item.downloadUrl = shown.downloadUrl ? shown.downloadUrl : latest.downloadUrl;
        item.fileName = shown.fileName ? shown.fileName : latest.fileName;
        refreshed.append(item);
    }
    // Equal lists end here, so an unchanged reading causes no listsChanged and no rebuilt rows.
    if (refreshed != m_downloading) {
        m_downloading = refreshed;
        publish();
    }
}

void DownloadManagerController::setSelectedTab(int tab)
{
    // Valid tabs are 0 to 2, with 1 the finished one; any other number, or the current tab,
    // changes nothing and emits nothing.
    if (tab == m_selectedTab || tab < 0 || tab > 2) {
        return;
    }
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged();
    if (tab == 1) {
        // hasNewCompleted is announced through listsChanged, so clearing the flag and publishing
        // turns the dot off at once, before the service is told.
        m_hasNewCompleted = false;
        publish();
        m_service->markCompletedSeen();
    }
}

void DownloadManagerController::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        loadDownloadData();
    }
}

void DownloadManagerController::pause(const QString &id)
{
    const DownloadItem *shown = findShown(m_downloading, id);
    if (!shown) {
        return;
    }
    // Copied now because a changed signal sent during pauseDownload() runs reload(), which
    // replaces the list that shown points into.
    const QString name = shown->name;
    if (m_service->pauseDownload(id)) {
        post(MessageQueue::isolate(name) + u" 已暂停下载"_s);
    }
    // Runs whether or not the pause took effect, so a card whose entry has moved on meanwhile
    // lands in its present list.
    reload();
}

void DownloadManagerController::requestCancel(const QString &id)
{
    const DownloadItem *item = findShown(m_downloading, id);
    if (!item) {
        item = findShown(m_paused, id);
    }
    if (item) {
        // The dialog carries the id and not a pointer, since the lists can be replaced while it is
        // open; confirmCancel() looks the entry up again.
        Q_EMIT confirmRequested(u"cancel"_s, u"确认取消"_s, u"确定要取消下载 \""_s + MessageQueue::isolate(item->name) + u"\" 吗？"_s, id, true);
    }
}

void DownloadManagerController::confirmCancel(const QString &id)
{
    const DownloadItem *shown = findShown(m_downloading, id);
    if (!shown) {
        shown = findShown(m_paused, id);
    }
    // The download may have finished while the dialog was open. It is then in neither list, and
    // nothing is cancelled or announced.
    if (!shown) {
        return;
    }
    const QString name = shown->name;
    m_service->cancel(id);
    reload();
    post(MessageQueue::isolate(name) + u" 下载已取消"_s);
}

void DownloadManagerController::resume(const QString &id)
{
    const DownloadItem *shown = findShown(m_paused, id);
    if (!shown) {
        return;
    }
    // Asked before the transfer starts, so an entry that lacks its download information gets its
    // own message and no attempt is made.
    if (m_service->canResume(id) == DownloadService::ResumeCheck::MissingInfo) {
        post(u"无法恢复下载：缺少下载信息"_s);
        return;
    }
    (void)resumeTransfer(id, shown->name);
}

QCoro::Task<> DownloadManagerController::resumeTransfer(QString id, QString name)
{
    // The page can be destroyed while the transfer is awaited, and the guard is then null, so no
    // member may be touched after the wait before it is checked. The id and name are taken by
    // value because references might not outlive the suspension.
    QPointer<DownloadManagerController> self(this);
    const DownloadResult result = co_await m_service->resumeDownload(id);
    // A closed page says nothing; a transfer the user paused or cancelled (or restarted) has
    // already been placed by that action.
    if (!self || result.cancelled()) {
        co_return;
    }
    // Reached only once the awaited transfer has ended, so this message comes then and not at the
    // tap.
    if (result.ok()) {
        post(MessageQueue::isolate(name) + u" 已恢复下载"_s);
        co_return;
    }
    post(u"恢复下载失败: "_s + result.errorText());
}

void DownloadManagerController::requestDelete(const QString &id)
{
    if (const DownloadItem *item = findShown(m_completed, id)) {
        Q_EMIT confirmRequested(
            u"delete"_s, u"确认删除"_s, u"确定要删除 \""_s + MessageQueue::isolate(item->name) + u"\" 吗？\n这将同时删除下载文件。"_s, id, true);
    }
}

void DownloadManagerController::confirmDelete(const QString &id)
{
    const DownloadItem *shown = findShown(m_completed, id);
    if (!shown) {
        return;
    }
    // A whole copy, because reload() replaces the list while the messages below still need the
    // name and the path.
    const DownloadItem item = *shown;
    const DownloadService::RemoveResult result = m_service->removeCompleted(id);
    reload();
    // The record is gone in this case too; only the file stayed, so the message gives its path.
    if (result == DownloadService::RemoveResult::FileKept) {
        post(MessageQueue::isolate(item.name) + u" 的记录已删除，文件未删除: "_s + MessageQueue::isolate(item.filePath.value_or(QString())));
        return;
    }
    post(MessageQueue::isolate(item.name) + u" 已删除"_s);
}

void DownloadManagerController::open(const QString &id)
{
    const DownloadItem *item = findShown(m_completed, id);
    if (!item) {
        return;
    }
    // Three failures get separate messages: no stored path, a path where nothing exists, and a
    // file the platform could not open. The last two show the path so the user can look for it.
    if (!hasText(item->filePath)) {
        post(u"文件路径不存在"_s);
        return;
    }
    const QString path = *item->filePath;
    if (!QFileInfo::exists(path)) {
        post(u"文件不存在: "_s + path);
        return;
    }
    if (!Platform::openFile(path)) {
        post(u"打开失败，文件位置: "_s + path);
        return;
    }
    post(u"已打开 "_s + MessageQueue::isolate(item->name));
}

void DownloadManagerController::openDownloadFolder()
{
    const QString dir = m_downloadDirectory;
    // mkpath() also succeeds for an existing folder, so a missing one is created and not reported.
    // The placeholder must be tested first, or a folder with that name would be created under the
    // working directory.
    if (dir == u"未知"_s || !QDir().mkpath(dir) || !Platform::openFolder(dir)) {
        post(u"下载目录："_s + dir);
        return;
    }
    post(u"已打开下载目录"_s);
}

void DownloadManagerController::menuAction(const QString &value)
{
    if (value == u"settings"_s) {
        Navigation::instance()->push(u"DownloadSettingsPage"_s);
    } else if (value == u"folder"_s) {
        openDownloadFolder();
    } else if (value == u"clear"_s) {
        Q_EMIT confirmRequested(u"clear"_s, u"确认清空"_s, u"确定要清空所有已完成的下载记录吗？"_s, {}, true);
    } else if (value == u"pause_all"_s) {
        // Bulk actions carry an empty id, as they concern a whole list. Pausing and resuming can
        // be reversed and pass false for danger, while clearing passes true.
        Q_EMIT confirmRequested(u"pause_all"_s, u"暂停所有下载"_s, u"确定要暂停所有正在下载的任务吗？"_s, {}, false);
    } else if (value == u"resume_all"_s) {
        Q_EMIT confirmRequested(u"resume_all"_s, u"恢复所有下载"_s, u"确定要恢复所有暂停的下载任务吗？"_s, {}, false);
    }
}

void DownloadManagerController::cardMenuAction(const QString &value, const QString &id)
{
    if (value == u"open"_s) {
        open(id);
    } else if (value == u"delete"_s) {
        requestDelete(id);
    }
}

void DownloadManagerController::confirm(const QString &action, const QString &id)
{
    // These names must match the ones sent with confirmRequested; an unknown name does nothing.
    if (action == u"cancel"_s) {
        confirmCancel(id);
    } else if (action == u"delete"_s) {
        confirmDelete(id);
    } else if (action == u"clear"_s) {
        confirmClear();
    } else if (action == u"pause_all"_s) {
        confirmPauseAll();
    } else if (action == u"resume_all"_s) {
        confirmResumeAll();
    }
}

void DownloadManagerController::confirmClear()
{
    // Only the records the user was looking at go: one the service finished since the last
    // read stays (the files stay on disk either way).
    QStringList ids;
    for (const DownloadItem &item : std::as_const(m_completed)) {
        ids.append(item.id);
    }
    m_service->clearCompleted(ids);
    reload();
    post(u"已清空所有完成记录"_s);
}

void DownloadManagerController::confirmPauseAll()
{
    m_service->pauseAll();
    reload();
    post(u"已暂停所有下载任务"_s);
}

void DownloadManagerController::confirmResumeAll()
{
    const int stuck = m_service->resumeAll();
    reload();
    post(u"已恢复所有下载任务"_s);
    // A positive result adds one further message however large it is: 3 posts this text once,
    // after the general one.
    if (stuck > 0) {
        post(u"无法恢复下载：缺少下载信息"_s);
    }
}
