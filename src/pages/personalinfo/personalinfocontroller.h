#pragma once

#include "user.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The personal information screen: the account in detail, the avatar upload, the nickname
// and bio edits (kept in the stored account only) and the sign-out.
class PersonalInfoController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY userChanged)
    Q_PROPERTY(User user READ user NOTIFY userChanged)
    Q_PROPERTY(QString nickname READ nickname NOTIFY nicknameChanged)
    Q_PROPERTY(bool vipActive READ vipActive NOTIFY userChanged)
    Q_PROPERTY(QString vipLevelText READ vipLevelText NOTIFY userChanged)
    Q_PROPERTY(QString vipStatusText READ vipStatusText NOTIFY userChanged)
    Q_PROPERTY(QColor vipFirstColor READ vipFirstColor NOTIFY userChanged)
    Q_PROPERTY(QColor vipSecondColor READ vipSecondColor NOTIFY userChanged)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY userChanged)
    Q_PROPERTY(QString displayIdText READ displayIdText NOTIFY userChanged)

public:
    static constexpr int NicknameMaxLength = 20;
    static constexpr int BioMaxLength = 100;

    // Starts loading the account.
    explicit PersonalInfoController(QObject *parent = nullptr);

    [[nodiscard]] static QString maskPhoneNumber(const QString &phone);
    // "永久会员", "3天后到期" within a week, else "2025/3/7到期".
    [[nodiscard]] static QString vipStatusTextAt(const User &user, const QDateTime &now);
    [[nodiscard]] static QString formatUserId(qint64 id);

    [[nodiscard]] bool loaded() const { return m_user.has_value(); }
    [[nodiscard]] User user() const { return m_user.value_or(User()); }
    [[nodiscard]] QString nickname() const { return m_nickname; }
    [[nodiscard]] bool vipActive() const { return m_user && m_user->isVipActive(); }
    [[nodiscard]] QString vipLevelText() const { return m_user ? m_user->vipLevelText() : QString(); }
    [[nodiscard]] QString vipStatusText() const;
    [[nodiscard]] QColor vipFirstColor() const;
    [[nodiscard]] QColor vipSecondColor() const;
    [[nodiscard]] QString phoneText() const { return maskPhoneNumber(m_user ? m_user->phone : QString()); }
    [[nodiscard]] QString displayIdText() const { return formatUserId(m_user ? m_user->id : 0); }

    Q_INVOKABLE void loadUserData();
    // The dialogs' "保存": true when the dialog closes.
    Q_INVOKABLE bool saveNickname(const QString &text);
    Q_INVOKABLE bool saveBio(const QString &text);
    // The avatar or its pencil badge.
    Q_INVOKABLE void pickImage();
    // "退出登录": asks for the confirmation; confirmLogout() is its "退出".
    Q_INVOKABLE void handleLogout();
    Q_INVOKABLE void confirmLogout();

    QCoro::Task<> load();
    QCoro::Task<> pickAndUpload();
    QCoro::Task<> uploadAvatar(const QString &path);

Q_SIGNALS:
    void userChanged();
    void nicknameChanged();
    void logoutConfirmationRequested();

private:
    // Writes one key of the stored account; false when the write failed; none when no
    // account is stored.
    // Sends one edited field to the service and reports the outcome; the page closes once the
    // edit is kept (by the service, or on this device when the service has no such request).
    QCoro::Task<> saveField(QString key, QString value);
    void showSaved(const QString &key, const QString &value, const QVariantMap &result);
    bool m_saving = false;
    QCoro::Task<> closeWithTrueSoon();
    void setUser(const User &user);

    std::optional<User> m_user;
    QString m_nickname;
};
