#pragma once

#include "invitationservice.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The invitation screen: the statistics, the link created during this visit and its sharing.
// The link lives only as long as the screen.
class InvitationRewardsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY linkChanged)
    Q_PROPERTY(QString inviteUrl READ inviteUrl NOTIFY linkChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY linkChanged)
    Q_PROPERTY(bool hasStatistics READ hasStatistics NOTIFY statisticsChanged)
    Q_PROPERTY(QString totalInvitesText READ totalInvitesText NOTIFY statisticsChanged)
    Q_PROPERTY(QString completedInvitesText READ completedInvitesText NOTIFY statisticsChanged)
    Q_PROPERTY(QString totalVipDaysText READ totalVipDaysText NOTIFY statisticsChanged)

public:
    // Starts the first load.
    explicit InvitationRewardsController(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool hasLink() const { return m_inviteUrl.has_value(); }
    [[nodiscard]] QString inviteUrl() const { return m_inviteUrl.value_or(QString()); }
    [[nodiscard]] QString shareText() const { return shareTextFor(inviteUrl()); }
    [[nodiscard]] bool hasStatistics() const { return m_statistics.has_value(); }
    [[nodiscard]] QString totalInvitesText() const { return figure(QLatin1StringView("totalInvites")); }
    [[nodiscard]] QString completedInvitesText() const { return figure(QLatin1StringView("completedInvites")); }
    [[nodiscard]] QString totalVipDaysText() const { return figure(QLatin1StringView("totalVipDays")); }

    // The five lines that "分享邀请" copies.
    [[nodiscard]] static QString shareTextFor(const QString &link);
    // A statistics figure as received; a figure the service did not send shows 0.
    [[nodiscard]] static QString figureText(const QJsonValue &value);

    // Opening, pull-down and after a link was created.
    Q_INVOKABLE void loadData();
    // "创建邀请链接" and "生成新链接"
    Q_INVOKABLE void createInvitation();
    // The copy symbol beside the link.
    Q_INVOKABLE void copyLink();
    // "分享邀请": asks the page for the share dialog when there is a link.
    Q_INVOKABLE void shareInvitation();
    // The share dialog's "复制".
    Q_INVOKABLE void copyShareText();

    QCoro::Task<> load();
    QCoro::Task<> create();

Q_SIGNALS:
    void loadingChanged();
    void linkChanged();
    void statisticsChanged();
    void shareDialogRequested();

private:
    void setLoading(bool loading);
    [[nodiscard]] QString figure(QLatin1StringView key) const;
    QCoro::Task<> logTokenCheck(const QString &prefix);

    InvitationService m_service;
    bool m_loading = true;
    std::optional<QString> m_inviteUrl;
    std::optional<QJsonObject> m_statistics;
};
