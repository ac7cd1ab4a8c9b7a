#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AuthService;

// The sign-in screen: the two digit fields, the code button with its resend wait, the sign-in
// and the recovery of an account that waits for deletion.
class LoginPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool countingDown READ isCountingDown NOTIFY countdownChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY countdownChanged)
    Q_PROPERTY(bool codeButtonEnabled READ isCodeButtonEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool loginEnabled READ isLoginEnabled NOTIFY busyChanged)
    // The route's argument map; its boolean "canPop" decides how the page leaves after a
    // sign-in. Without it, whether the navigator can go back decides.
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)

public:
    static constexpr int PhoneDigits = 11;
    static constexpr int CodeDigits = 6;
    static constexpr int CountdownSeconds = 60;
    static constexpr int MessageMs = 3000;

    explicit LoginPageController(QObject *parent = nullptr);
    ~LoginPageController() override;

    // What a digit field may hold: decimal digits only (full-width ones become ASCII), at most
    // maxDigits of them. Pasted blanks, dashes and letters are dropped.
    Q_INVOKABLE [[nodiscard]] static QString digitsOnly(const QString &text, int maxDigits);

    [[nodiscard]] QString phone() const { return m_phone; }
    void setPhone(const QString &text);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString &text);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool isCountingDown() const { return m_countingDown; }
    [[nodiscard]] int countdown() const { return m_countdown; }
    [[nodiscard]] QString codeButtonText() const;
    [[nodiscard]] bool isCodeButtonEnabled() const { return !m_busy && !m_countingDown; }
    [[nodiscard]] bool isLoginEnabled() const { return !m_busy; }
    [[nodiscard]] QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap &arguments);

    // The code button, the login button (and Enter in the code field), the dialog's "恢复".
    Q_INVOKABLE void sendVerificationCode();
    Q_INVOKABLE void login();
    Q_INVOKABLE void recoverAndLogin();

    // The steps themselves, for callers that wait for them (tests).
    QCoro::Task<> sendVerificationCodeTask();
    QCoro::Task<> loginTask();
    QCoro::Task<> recoverAndLoginTask();

    [[nodiscard]] AuthService *authService() const { return m_auth; }
    // The screen tool pictures the busy state with this; the page itself never calls it.
    Q_INVOKABLE void setBusy(bool busy);
    // Tests run the resend wait faster; the rule (60 ticks) stays.
    void setTickIntervalForTesting(int ms) { m_timer.setInterval(ms); }

Q_SIGNALS:
    void phoneChanged();
    void codeChanged();
    void busyChanged();
    void countdownChanged();
    void stateChanged();
    void argumentsChanged();
    // A code is on its way: the page moves the cursor to the code field.
    void codeSent();
    // The page shows the "恢复账号" dialog.
    void recoveryDialogRequested();

private:
    void startCountdown();
    void tick();

    AuthService *m_auth = nullptr;
    QString m_phone;
    QString m_code;
    bool m_busy = false;
    bool m_countingDown = false;
    int m_countdown = 0;
    QTimer m_timer;
    QVariantMap m_arguments;
};
