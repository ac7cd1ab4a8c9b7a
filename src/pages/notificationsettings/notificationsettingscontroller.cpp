/*
 * Holds the on/off state of the notification switches and serves their texts from one fixed table.
 * A switch's row in that table is also its index in m_on, so texts, section ranges and states must
 * keep the same order.
 */
#include "notificationsettingscontroller.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace
{
struct SwitchText
{
    const char16_t *section;
    const char16_t *title;
    const char16_t *subtitle;
};

// Rows of one section must stand together: sections() merges neighbours only, and a stray row
// would start a second group with the same title.
constexpr SwitchText Switches[NotificationSettingsController::Count] = {
    { u"推送通知", u"启用推送通知", u"接收游戏相关的重要通知" },
    { u"通知类型", u"游戏更新", u"游戏版本更新和内容更新通知" },
    { u"通知类型", u"优惠活动", u"促销、折扣和特别活动通知" },
    { u"通知类型", u"好友动态", u"好友的游戏活动和成就通知" },
    { u"通知方式", u"声音", u"接收通知时播放提示音" },
    { u"通知方式", u"震动", u"接收通知时设备震动" },
};
}

NotificationSettingsController::NotificationSettingsController(QObject *parent)
    : QObject(parent)
{
}

QVariantList NotificationSettingsController::switches()
{
    QVariantList list;
    for (int i = 0; i < Count; ++i) {
        list.append(QVariantMap {
            { u"section"_s, QString::fromUtf16(Switches[i].section) },
            { u"title"_s, QString::fromUtf16(Switches[i].title) },
            { u"subtitle"_s, QString::fromUtf16(Switches[i].subtitle) },
        });
    }
    return list;
}

// The table gives groups that start at 0, 1 and 4 and count 1, 3 and 2.
QVariantList NotificationSettingsController::sections()
{
    QVariantList list;
    for (int i = 0; i < Count; ++i) {
        const QString title = QString::fromUtf16(Switches[i].section);
        if (!list.isEmpty() && list.last().toMap().value(u"title"_s).toString() == title) {
            // toMap() returns a copy, so the group is taken out, counted up and put back.
            QVariantMap last = list.takeLast().toMap();
            last[u"count"_s] = last.value(u"count"_s).toInt() + 1;
            list.append(last);
        } else {
            list.append(QVariantMap { { u"title"_s, title }, { u"first"_s, i }, { u"count"_s, 1 } });
        }
    }
    return list;
}

bool NotificationSettingsController::isOn(int index) const
{
    return index >= 0 && index < Count && m_on[static_cast<size_t>(index)];
}

void NotificationSettingsController::setOn(int index, bool on)
{
    // The range is tested before m_on is indexed, and an unchanged value emits nothing.
    if (index < 0 || index >= Count || m_on[static_cast<size_t>(index)] == on) {
        return;
    }
    m_on[static_cast<size_t>(index)] = on;
    Q_EMIT statesChanged();
}
