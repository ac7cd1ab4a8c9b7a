#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The gate that every start passes through while youth mode is on: today's remaining time
// with its one-second countdown, the child's way on in youth mode, and the parent's password
// that opens the parental options.
//
// The same gate closes a session whose allowance runs out: it is then opened above the
// running program (aboveRun) and, instead of replacing itself with a new main frame, it
// closes to uncover the program as it was.
class YouthModeVerificationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 remainingSeconds READ remainingSeconds NOTIFY timeStatusChanged)
    Q_PROPERTY(bool timeExceeded READ timeExceeded NOTIFY timeStatusChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY timeStatusChanged)
    Q_PROPERTY(bool countdownRunning READ countdownRunning NOTIFY timeStatusChanged)
    Q_PROPERTY(bool passwordShown READ passwordShown WRITE setPasswordShown NOTIFY passwordShownChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool aboveRun READ aboveRun WRITE setAboveRun NOTIFY aboveRunChanged)

public:
    explicit YouthModeVerificationController(QObject *parent = nullptr);

    [[nodiscard]] qint64 remainingSeconds() const { return m_remainingSeconds; }
    [[nodiscard]] bool timeExceeded() const { return m_timeExceeded; }
    [[nodiscard]] QString remainingText() const;
    [[nodiscard]] bool countdownRunning() const { return m_countdown.isActive(); }
    [[nodiscard]] bool passwordShown() const { return m_passwordShown; }
    void setPasswordShown(bool shown);
    [[nodiscard]] QString password() const { return m_password; }
    // Keeps digits only, at most six of them.
    void setPassword(const QString &password);
    [[nodiscard]] bool aboveRun() const { return m_aboveRun; }
    void setAboveRun(bool aboveRun);

    // Called by the page when it opens: the first check of the time status.
    Q_INVOKABLE void start();
    // "继续使用 (…)": starts today's period of use and opens the main frame in youth mode.
    Q_INVOKABLE void continueInYouthMode();
    // "家长验证": checks the typed password; the options sheet opens when it is right.
    Q_INVOKABLE void verifyParent();
    // The parental options; each does nothing until the parent's password was accepted.
    Q_INVOKABLE void allowWithoutRestrictions();
    Q_INVOKABLE void requestTurnOff();
    Q_INVOKABLE void confirmTurnOff();
    // "查看青少年模式设置" and "修改设置": the settings page, then a fresh check when it closes.
    Q_INVOKABLE void openSettings();

    // One second of the countdown (the timer calls it; tests call it with a moved clock).
    void tick();

Q_SIGNALS:
    void timeStatusChanged();
    void passwordShownChanged();
    void passwordChanged();
    void aboveRunChanged();
    void optionsSheetRequested();
    void turnOffDialogRequested();

private:
    void checkTimeStatus();
    void leaveToMainPage(bool youthMode);
    QCoro::Task<> showSettingsThenRecheck();

    QTimer m_countdown;
    // While the day's time is used up: a look now and then, so that a new day lets the child
    // on without a restart.
    QTimer m_recheck;
    bool m_aboveRun = false;
    qint64 m_remainingSeconds = 0;
    bool m_timeExceeded = false;
    bool m_passwordShown = false;
    bool m_parentVerified = false;
    // Set once the page has asked to be replaced: later taps do nothing.
    bool m_left = false;
    QString m_password;
};
