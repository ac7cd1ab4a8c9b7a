#include "vipservice.h"

#include "apiclient.h"
#include "authservice.h"
#include "diagnostics.h"
#include "preferencestore.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace
{
const QString UserDataKey = u"user_data"_s;

// The fall-back after a failed refresh: whatever readable account is stored now.
std::optional<User> storedUserAfterFailure(const QString &failure)
{
    Diagnostics::line(u"获取VIP信息失败: "_s + failure);
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(UserDataKey);
    if (!stored.has()) {
        return std::nullopt;
    }
    std::optional<User> user = User::fromJsonText(stored.value().toUtf8());
    if (!user) {
        Diagnostics::line(u"读取本地用户信息也失败: the stored account is not a readable record"_s);
    }
    return user;
}
}

VipService::VipService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<std::optional<User>> VipService::getUserVipInfo()
{
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    PreferenceStore *store = PreferenceStore::instance();
    const PrefValue<QString> stored = store->getString(UserDataKey);
    if (!token || !stored.has()) {
        co_return std::nullopt;
    }
    const std::optional<User> storedUser = User::fromJsonText(stored.value().toUtf8());
    if (!storedUser) {
        co_return storedUserAfterFailure(u"the stored account is not a readable record"_s);
    }

    const ApiResponse response = co_await ApiClient::instance()->get(u"/auth/me"_s, AuthMode::Required);
    if (response.failedLikeNetwork()) {
        co_return storedUserAfterFailure(response.errorText);
    }
    const QJsonValue data = response.value(QLatin1StringView("data"));
    if (response.status != 200 || !response.succeeded() || data.isUndefined() || data.isNull()) {
        // A refused token does not sign out here; the account service decides that.
        co_return storedUser;
    }
    if (!data.isObject()) {
        co_return storedUserAfterFailure(u"the answer's data is not an object"_s);
    }
    // The nickname and bio edits kept on this device stay over whatever the service says, as
    // they do over the account service's own fetch.
    QJsonObject record = data.toObject();
    AuthService::applyLocalProfile(record);
    const std::optional<User> fresh = User::fromJson(record);
    if (!fresh) {
        co_return storedUserAfterFailure(u"the account in the answer is not a readable record"_s);
    }
    // A sign-out while the request was under way wins: the account is not stored again.
    if (ApiClient::storedToken() != token) {
        co_return std::nullopt;
    }
    PreferenceStore::instance()->setString(UserDataKey, QString::fromUtf8(fresh->toJsonText()));
    co_return fresh;
}
