/*
 * Loads invitation statistics, creates invitation links and puts the link or a share text on the
 * clipboard. The requests run as coroutines that the invokable methods start without waiting for
 * them; results reach the view through change signals and the message queue. load() asks for the
 * statistics and then the invitation list, while create() stores a new link and ends with a load()
 * to refresh the figures. After a wait, a guarded pointer tells whether the controller still
 * exists before its members are used again.
 */
#include "invitationrewardscontroller.h"

#include "diagnostics.h"
#include "messagequeue.h"
#include "platform.h"

#include <QPointer>

using namespace Qt::StringLiterals;

InvitationRewardsController::InvitationRewardsController(QObject *parent)
    : QObject(parent)
{
    // Runs up to its first real wait inside the constructor and continues from the event loop; the
    // returned task is dropped on purpose of not waiting.
    load();
}

QString InvitationRewardsController::shareTextFor(const QString &link)
{
    return u"🎮 邀请你加入Lumora游戏平台！\n\n注册即可获得一年VIP会员，畅享所有游戏！\n\n点击链接立即注册："_s + link;
}

QString InvitationRewardsController::figureText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull()) {
        return u"0"_s;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers are written without a fraction or exponent: 12.0 reads 12, while 2.5 fails
        // the comparison and reads 2.5 through the line below.
        if (number == static_cast<double>(static_cast<qint64>(number))) {
            return QString::number(static_cast<qint64>(number));
        }
        return QString::number(number, 'g', 17);
    }
    if (value.isString()) {
        return value.toString();
    }
    if (value.isBool()) {
        return value.toBool() ? u"true"_s : u"false"_s;
    }
    // An object or a list where a count belongs: nothing sensible to show.
    return u"0"_s;
}

QString InvitationRewardsController::figure(QLatin1StringView key) const
{
    // A missing key yields an undefined value, which figureText() turns into 0, the same as having
    // no statistics.
    return m_statistics ? figureText(m_statistics->value(key)) : u"0"_s;
}

void InvitationRewardsController::setLoading(bool loading)
{
    // m_loading starts out true, so the load begun by the constructor emits no signal until it
    // finishes.
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

void InvitationRewardsController::loadData()
{
    load();
}

void InvitationRewardsController::createInvitation()
{
    create();
}

QCoro::Task<> InvitationRewardsController::logTokenCheck(const QString &prefix)
{
    // `prefix` is a reference that is read after the wait, so a caller passing a temporary must
    // await the task in the same expression, as load() and create() do.
    QPointer<InvitationRewardsController> self(this);
    const InvitationResult check = co_await m_service.debugTokenValidation();
    if (!self) {
        co_return;
    }
    // Only the status: the body holds the account record.
    Diagnostics::line(prefix + (check.success ? u"true, %1"_s.arg(check.authStatus) : u"false, "_s + check.error));
}

QCoro::Task<> InvitationRewardsController::load()
{
    setLoading(true);
    QPointer<InvitationRewardsController> self(this);
    Diagnostics::line(u"邀请奖励页面 - 开始加载数据"_s);
    // The outcome is only logged; a failed check does not stop the load.
    co_await logTokenCheck(u"邀请奖励页面 - Token验证结果: "_s);
    if (!self) {
        co_return;
    }

    // A payload of the wrong kind ends the load the way an exception would.
    const auto fail = [](const QString &description) {
        Diagnostics::line(u"邀请奖励页面 - 加载数据异常: "_s + description);
        MessageQueue::instance()->failure(u"加载数据失败: "_s + description);
    };

    const InvitationResult statistics = co_await m_service.getInviteStatistics();
    if (!self) {
        co_return;
    }
    Diagnostics::line(u"邀请奖励页面 - 统计信息结果: "_s + statistics.toString());
    bool broken = false;
    if (statistics.success) {
        if (statistics.data.isObject()) {
            m_statistics = statistics.data.toObject();
            Q_EMIT statisticsChanged();
        } else if (statistics.data.isNull() || statistics.data.isUndefined()) {
            // A successful answer without data clears the earlier figures, so hasStatistics turns
            // false. A failed request, below, leaves them in place.
            m_statistics.reset();
            Q_EMIT statisticsChanged();
        } else {
            fail(u"统计信息格式不正确"_s);
            broken = true;
        }
    } else {
        MessageQueue::instance()->failure(u"获取统计信息失败: "_s + statistics.error);
    }

    // Skipped after statistics of the wrong kind. A statistics request that merely failed still
    // lets the list be fetched.
    if (!broken) {
        const InvitationResult invitations = co_await m_service.getMyInvitations();
        if (!self) {
            co_return;
        }
        Diagnostics::line(u"邀请奖励页面 - 邀请列表结果: "_s + (invitations.success ? u"true"_s : u"false, "_s + invitations.error));
        if (invitations.success) {
            // The list is not shown; only its kind is checked.
            if (!invitations.data.isArray() && !invitations.data.isNull() && !invitations.data.isUndefined()) {
                fail(u"邀请列表格式不正确"_s);
            }
        } else {
            MessageQueue::instance()->failure(u"获取邀请列表失败: "_s + invitations.error);
        }
    }
    // Reached after errors as well, so the loading state ends on each path where the controller
    // still exists.
    setLoading(false);
}

QCoro::Task<> InvitationRewardsController::create()
{
    setLoading(true);
    QPointer<InvitationRewardsController> self(this);
    Diagnostics::line(u"邀请奖励页面 - 开始创建邀请"_s);
    co_await logTokenCheck(u"邀请奖励页面 - 创建邀请前Token验证: "_s);
    if (!self) {
        co_return;
    }
    const InvitationResult result = co_await m_service.createInvitation();
    if (!self) {
        co_return;
    }
    Diagnostics::line(u"邀请奖励页面 - 创建邀请结果: "_s + result.toString());
    // Cleared before the result is judged, so the early returns below need no reset of their own.
    // On success load() sets it again.
    setLoading(false);
    if (!result.success) {
        MessageQueue::instance()->failure(result.error);
        co_return;
    }
    // toObject() gives an empty object for other kinds, which makes both values undefined and
    // acceptable to textOrNull(). That is why the condition below tests isObject() separately.
    const QJsonObject data = result.data.toObject();
    const QJsonValue url = data.value(QLatin1StringView("inviteUrl"));
    const QJsonValue code = data.value(QLatin1StringView("inviteCode"));
    const auto textOrNull = [](const QJsonValue &v) {
        return v.isString() || v.isNull() || v.isUndefined();
    };
    if (!result.data.isObject() || !textOrNull(url) || !textOrNull(code)) {
        // A link the page cannot read is no link; the one shown before stays.
        Diagnostics::line(u"邀请奖励页面 - 创建邀请异常: 邀请数据格式不正确"_s);
        MessageQueue::instance()->failure(u"创建邀请失败"_s);
        co_return;
    }
    // An inviteUrl that is null or absent removes the link shown before; a number, say, was
    // already turned away above and leaves it untouched.
    m_inviteUrl = url.isString() ? std::optional<QString>(url.toString()) : std::nullopt;
    Q_EMIT linkChanged();
    MessageQueue::instance()->success(u"邀请链接创建成功！"_s);
    // Nothing of the controller is used after this wait, so no further check of `self` is needed.
    co_await load();
}

void InvitationRewardsController::copyLink()
{
    if (!m_inviteUrl) {
        return;
    }
    Platform::copyToClipboard(*m_inviteUrl);
    MessageQueue::instance()->success(u"邀请链接已复制"_s);
}

void InvitationRewardsController::shareInvitation()
{
    if (m_inviteUrl) {
        Q_EMIT shareDialogRequested();
    }
}

void InvitationRewardsController::copyShareText()
{
    // Without a link the share text would end after its invitation to click, so nothing is copied.
    if (!m_inviteUrl) {
        return;
    }
    Platform::copyToClipboard(shareText());
    MessageQueue::instance()->success(u"分享内容已复制"_s);
}
