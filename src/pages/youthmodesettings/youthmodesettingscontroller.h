#pragma once

#include "pendingreply.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The youth mode settings page. It edits a copy of the stored settings: switching on, the
// hours and the categories are stored only by "保存设置"; switching off is stored at once.
// Changes that need the parent ask for the parental password through a dialog the page
// shows when asked (passwordDialogRequested) and answers (answerPasswordDialog /
// dismissPasswordDialog).
class YouthModeSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool youthModeOn READ youthModeOn NOTIFY changed)
    Q_PROPERTY(bool passwordSet READ passwordSet NOTIFY changed)
    Q_PROPERTY(bool newPasswordShown READ newPasswordShown WRITE setNewPasswordShown NOTIFY changed)
    Q_PROPERTY(bool confirmPasswordShown READ confirmPasswordShown WRITE setConfirmPasswordShown NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(QString hoursText READ hoursText WRITE setHoursText NOTIFY hoursTextChanged)
    Q_PROPERTY(qint64 dailyLimit READ dailyLimit NOTIFY changed)
    Q_PROPERTY(QString dailyLimitText READ dailyLimitText NOTIFY changed)
    Q_PROPERTY(QStringList allowedCategories READ allowedCategories NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool usageLoaded READ usageLoaded NOTIFY usageChanged)
    Q_PROPERTY(QString todayUsageText READ todayUsageText NOTIFY usageChanged)
    Q_PROPERTY(QString remainingTimeText READ remainingTimeText NOTIFY usageChanged)
    Q_PROPERTY(double usageProgress READ usageProgress NOTIFY usageChanged)
    Q_PROPERTY(bool usageOverLimit READ usageOverLimit NOTIFY usageChanged)

public:
    explicit YouthModeSettingsController(QObject *parent = nullptr);

    [[nodiscard]] bool youthModeOn() const { return m_youthModeOn; }
    [[nodiscard]] bool passwordSet() const { return m_passwordSet; }
    [[nodiscard]] bool newPasswordShown() const { return m_newPasswordShown; }
    void setNewPasswordShown(bool shown);
    [[nodiscard]] bool confirmPasswordShown() const { return m_confirmPasswordShown; }
    void setConfirmPasswordShown(bool shown);
    [[nodiscard]] QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &text);
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text);
    [[nodiscard]] QString hoursText() const { return m_hoursText; }
    // Every edit of the hours field: 1 to 8 set the limit, anything else that is a number
    // leaves it, and no number at all means 2 hours.
    void setHoursText(const QString &text);
    [[nodiscard]] qint64 dailyLimit() const { return m_dailyLimit; }
    [[nodiscard]] QString dailyLimitText() const;
    [[nodiscard]] QStringList allowedCategories() const { return m_allowedCategories; }
    // The twelve chips in order: {code, label, selected}.
    [[nodiscard]] QVariantList categories() const;
    [[nodiscard]] bool usageLoaded() const { return m_usage.has_value(); }
    [[nodiscard]] QString todayUsageText() const;
    [[nodiscard]] QString remainingTimeText() const;
    [[nodiscard]] double usageProgress() const;
    [[nodiscard]] bool usageOverLimit() const;
    [[nodiscard]] bool isWaitingForDialog() const { return m_dialog != Dialog::None; }

    // Reads the stored settings into the page (on opening and after a reset).
    Q_INVOKABLE void load();
    // The switch: on is only remembered; off is stored at once, after the password when one is set.
    Q_INVOKABLE void setYouthModeOn(bool on);
    Q_INVOKABLE void toggleCategory(const QString &code);
    // "保存设置"
    Q_INVOKABLE void save();
    // "修改密码"
    Q_INVOKABLE void changePassword();
    // "重置设置": asks for the confirmation dialog; confirmReset() is its "确定".
    Q_INVOKABLE void requestReset();
    Q_INVOKABLE void confirmReset();

    // The password dialog's "确定" (with whatever was typed) and its other ways of closing.
    Q_INVOKABLE void answerPasswordDialog(const QString &text);
    Q_INVOKABLE void dismissPasswordDialog();
    // The new-password dialog's "确定": false (with a message) keeps the dialog open.
    Q_INVOKABLE bool acceptNewPassword(const QString &password, const QString &confirmation);
    Q_INVOKABLE void dismissNewPasswordDialog();

Q_SIGNALS:
    void changed();
    void usageChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();
    void hoursTextChanged();
    void passwordDialogRequested(const QString &title);
    void passwordDialogFinished(bool answered, const QString &text);
    void newPasswordDialogRequested();
    void newPasswordDialogFinished(bool answered, const QString &password);
    void resetDialogRequested();

private:
    QCoro::Task<> disableYouthMode();
    QCoro::Task<> saveWithPasswordCheck();
    QCoro::Task<> changePasswordSteps();
    QCoro::Task<> resetSteps();
    QCoro::Task<std::optional<QString>> askPassword(const QString &title);
    QCoro::Task<std::optional<QString>> askNewPassword();
    // The parental password check for changes; false when the change is abandoned.
    // One entry of the parental password: true when accepted; otherwise the message says
    // wrongText, or how long entries are refused after too many wrong ones.
    bool checkParentPassword(const QString &answer, const QString &wrongText);
    QCoro::Task<bool> confirmParent();
    void savePasswordAndSettings();
    void storeSettings();
    void redraw();
    void refreshUsage();

    bool m_youthModeOn = false;
    bool m_passwordSet = false;
    bool m_newPasswordShown = false;
    bool m_confirmPasswordShown = false;
    qint64 m_dailyLimit = 120;
    QStringList m_allowedCategories;
    QString m_newPassword;
    QString m_confirmPassword;
    QString m_hoursText;
    // The dialog whose answer a step is waiting for. One at a time, and each answered once:
    // two steps waiting for the same answer would both take it.
    enum class Dialog {
        None,
        Password,
        NewPassword,
    };
    Dialog m_dialog = Dialog::None;
    // The waiting step's answer; destroyed with the page, it lets that step end.
    PendingReply<QString> m_dialogReply;
    struct Usage
    {
        qint64 todayUsage = 0;
        qint64 timeLimit = 0;
        QString todayUsageText;
        QString remainingTimeText;
    };
    std::optional<Usage> m_usage;
};
