#include "personalinfocontroller.h"

#include "apiclient.h"
#include "authservice.h"
#include "diagnostics.h"
#include "imagepicker.h"
#include "messagequeue.h"
#include "navigation.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "vipcolors.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
const QString UserDataKey = u"user_data"_s;

// The picture is read whole and copied into the request, so a file far beyond any avatar
// (the service itself takes at most 5 MB) is refused before it is read.
constexpr qint64 MaxAvatarFileBytes = 64 * 1024 * 1024;

// The whole file, or nothing when it holds more than the limit. The size is checked before
// reading, and the read is bounded as well for files that report no size (a device, a pipe).
std::optional<QByteArray> readAtMost(QFile &file, qint64 limit)
{
    if (file.size() > limit) {
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(file.size());
    while (true) {
        const QByteArray chunk = file.read(1024 * 1024);
        if (chunk.isEmpty()) {
            return bytes;
        }
        bytes.append(chunk);
        if (bytes.size() > limit) {
            return std::nullopt;
        }
    }
}

// Upload failures can be selected, so the user can copy the error text.
void postUploadFailure(const QString &text)
{
    MessageQueue::instance()->post(MessageQueue::Message {
        u"头像上传失败: "_s + text,
        MessageQueue::colorFor(MessageQueue::Failure),
        4000,
        {},
        {},
        true,
    });
}
}

PersonalInfoController::PersonalInfoController(QObject *parent)
    : QObject(parent)
{
    load();
}

QString PersonalInfoController::maskPhoneNumber(const QString &phone)
{
    if (phone.isEmpty()) {
        return u"未绑定"_s;
    }
    if (phone.size() != 11) {
        return phone;
    }
    return phone.left(3) + u"****"_s + phone.right(4);
}

QString PersonalInfoController::vipStatusTextAt(const User &user, const QDateTime &now)
{
    if (!user.vipExpiry) {
        return u"永久会员"_s;
    }
    const QDateTime expiry = user.vipExpiry->time;
    // Whole days, cut toward zero: 3 days and 5 hours is 3.
    const qint64 days = now.msecsTo(expiry) / (24LL * 3600 * 1000);
    if (days <= 7) {
        return QString::number(days) + u"天后到期"_s;
    }
    const QDate date = expiry.date();
    return u"%1/%2/%3到期"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

QString PersonalInfoController::formatUserId(qint64 id)
{
    return QString::number(id + 100000);
}

QString PersonalInfoController::vipStatusText() const
{
    return m_user ? vipStatusTextAt(*m_user, QDateTime::currentDateTimeUtc()) : QString();
}

QColor PersonalInfoController::vipFirstColor() const
{
    return VipColors::levelGradient(m_user ? m_user->vipLevel : 0).first;
}

QColor PersonalInfoController::vipSecondColor() const
{
    return VipColors::levelGradient(m_user ? m_user->vipLevel : 0).second;
}

void PersonalInfoController::setUser(const User &user)
{
    m_user = user;
    m_nickname = user.nickname;
    Q_EMIT userChanged();
    Q_EMIT nicknameChanged();
}

void PersonalInfoController::loadUserData()
{
    load();
}

QCoro::Task<> PersonalInfoController::load()
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(UserDataKey);
    if (!stored.has()) {
        // Nothing to show: the login page, with nothing left to go back to.
        QTimer::singleShot(0, this, [] {
            Navigation::instance()->clearAndOpenRoute(u"/login"_s);
        });
        co_return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(stored.value().toUtf8());
    if (!document.isObject()) {
        Diagnostics::line(u"Error loading user data: the stored account is not a JSON object"_s);
        co_return;
    }

    QPointer<PersonalInfoController> self(this);
    AuthService auth;
    const std::optional<User> fresh = co_await auth.fetchCurrentUser();
    if (!self) {
        co_return;
    }
    if (fresh) {
        setUser(*fresh);
        co_return;
    }

    // The service could not be asked, or refused the sign-in (and the account service has
    // signed out): show what is stored and suggest signing in again.
    const std::optional<User> user = User::fromJson(document.object());
    if (!user) {
        Diagnostics::line(u"Error loading user data: the stored account is not a readable record"_s);
        co_return;
    }
    setUser(*user);
    QTimer::singleShot(0, this, [this] {
        QPointer<PersonalInfoController> page(this);
        MessageQueue::instance()->post(MessageQueue::Message {
            u"数据可能不是最新的，建议重新登录"_s,
            MessageQueue::colorFor(MessageQueue::Warning),
            4000,
            u"重新登录"_s,
            [page] {
                if (page) {
                    page->handleLogout();
                }
            },
            false,
        });
    });
}

QCoro::Task<> PersonalInfoController::closeWithTrueSoon()
{
    QPointer<PersonalInfoController> self(this);
    co_await QCoro::sleepFor(500ms);
    if (self) {
        Navigation::instance()->pop(true);
    }
}

bool PersonalInfoController::saveNickname(const QString &text)
{
    const QString nickname = text.trimmed();
    if (nickname.isEmpty() || nickname == m_nickname) {
        return true;
    }
    if (!PreferenceStore::instance()->getString(UserDataKey).has()) {
        return false;
    }
    saveField(u"nickname"_s, nickname);
    return true;
}

bool PersonalInfoController::saveBio(const QString &text)
{
    const QString bio = text.trimmed();
    if (m_user && bio == m_user->bio) {
        return true;
    }
    if (!PreferenceStore::instance()->getString(UserDataKey).has()) {
        return false;
    }
    saveField(u"bio"_s, bio);
    return true;
}

QCoro::Task<> PersonalInfoController::saveField(QString key, QString value)
{
    // One edit at a time: a second save would race the first one's answer.
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    QPointer<PersonalInfoController> self(this);
    AuthService auth;
    QJsonObject changes;
    changes.insert(key, value);
    const QVariantMap result = co_await auth.updateProfile(changes);
    if (self) {
        m_saving = false;
        showSaved(key, value, result);
    }
}

void PersonalInfoController::showSaved(const QString &key, const QString &value, const QVariantMap &result)
{
    if (!result.value(u"success"_s).toBool()) {
        const QString error = result.value(u"error"_s).toString();
        MessageQueue::instance()->failure(error.isEmpty() || error.startsWith(u"网络错误"_s) ? u"更新失败，请重试"_s : error);
        return;
    }
    const bool nickname = key == u"nickname"_s;
    if (nickname) {
        m_nickname = value;
        Q_EMIT nicknameChanged();
    } else if (m_user) {
        m_user = m_user->copyWith(value);
        Q_EMIT userChanged();
    }
    if (result.value(u"savedLocally"_s).toBool()) {
        // The service cannot keep the edit: say where it is, rather than claim more.
        MessageQueue::instance()->warning(u"已保存到本设备"_s);
    } else {
        MessageQueue::instance()->success(nickname ? u"昵称更新成功"_s : u"简介更新成功"_s);
    }
    closeWithTrueSoon();
}

void PersonalInfoController::pickImage()
{
    pickAndUpload();
}

QCoro::Task<> PersonalInfoController::pickAndUpload()
{
    QPointer<PersonalInfoController> self(this);
    const std::optional<QString> path = co_await ImagePicker::instance()->pickImage();
    if (!self || !path) {
        co_return;
    }
    const std::optional<QString> token = co_await ApiClient::storedTokenOnceLoaded();
    if (!token) {
        MessageQueue::instance()->info(u"请先登录"_s);
        co_return;
    }
    co_await uploadAvatar(*path);
}

QCoro::Task<> PersonalInfoController::uploadAvatar(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        postUploadFailure(file.errorString());
        co_return;
    }
    std::optional<QByteArray> bytes = readAtMost(file, MaxAvatarFileBytes);
    file.close();
    if (!bytes) {
        postUploadFailure(u"图片文件超过64 MB"_s);
        co_return;
    }
    // Sent as a JPEG whatever the picture really is; the service looks at the bytes.
    MultipartFile part { u"avatar"_s, QFileInfo(path).fileName(), "image/jpeg", std::move(*bytes) };

    QPointer<PersonalInfoController> self(this);
    const ApiResponse response = co_await ApiClient::instance()->putMultipart(u"/users/me/avatar"_s, std::move(part), AuthMode::Required);
    if (!self) {
        co_return;
    }
    if (response.networkError) {
        postUploadFailure(response.errorText);
    } else if (response.status != 200) {
        postUploadFailure(QString::number(response.status) + u" - "_s + QString::fromUtf8(response.body));
    } else if (!response.jsonOk) {
        postUploadFailure(response.errorText);
    } else if (response.succeeded()) {
        MessageQueue::instance()->success(u"头像上传成功"_s);
        // The new picture comes with the service's account record.
        co_await load();
    } else {
        postUploadFailure(response.text(QLatin1StringView("message"), u"未知错误"_s));
    }
}

void PersonalInfoController::handleLogout()
{
    Q_EMIT logoutConfirmationRequested();
}

void PersonalInfoController::confirmLogout()
{
    PreferenceStore *store = PreferenceStore::instance();
    // Exactly what the account service's sign-out removes; every other setting stays.
    AuthService::session()->clearToken();
    const bool accountRemoved = store->remove(UserDataKey);
    if (!accountRemoved) {
        MessageQueue::instance()->failure(u"退出登录失败，请重试"_s);
        return;
    }
    MessageQueue::instance()->success(u"已成功退出登录"_s);
    Navigation::instance()->clearAndOpenRoute(u"/login"_s);
}
