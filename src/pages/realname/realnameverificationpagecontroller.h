#pragma once

#include "user.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AuthService;

// The real-name page: fetches the account (which also refreshes "user_data"), shows the form
// or the verified card, validates the form on submission and sends the identity check.
class RealNameVerificationPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool submitting READ isSubmitting NOTIFY submittingChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString idNumber READ idNumber WRITE setIdNumber NOTIFY idNumberChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString idNumberError READ idNumberError NOTIFY errorsChanged)
    // The verified card instead of the form.
    Q_PROPERTY(bool verified READ isVerified NOTIFY userChanged)
    Q_PROPERTY(QString verifiedName READ verifiedName NOTIFY userChanged)
    Q_PROPERTY(QString verifiedIdNumber READ verifiedIdNumber NOTIFY userChanged)
    Q_PROPERTY(bool underage READ isUnderage NOTIFY userChanged)

public:
    explicit RealNameVerificationPageController(QObject *parent = nullptr);

    // Field messages, empty when the text passes. Lengths are UTF-16 code units of the text as
    // typed, blanks included.
    Q_INVOKABLE [[nodiscard]] static QString validateName(const QString &text);
    Q_INVOKABLE [[nodiscard]] static QString validateIdNumber(const QString &text);

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString idNumber() const { return m_idNumber; }
    void setIdNumber(const QString &idNumber);
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString idNumberError() const { return m_idNumberError; }
    [[nodiscard]] const std::optional<User> &user() const { return m_user; }
    [[nodiscard]] bool isVerified() const { return m_user && m_user->isRealNameVerified; }
    [[nodiscard]] QString verifiedName() const { return m_user ? m_user->realName : QString(); }
    [[nodiscard]] QString verifiedIdNumber() const { return m_user ? m_user->idNumber : QString(); }
    [[nodiscard]] bool isUnderage() const { return m_user && !m_user->isAdult; }

    // Run when the page opens.
    Q_INVOKABLE void loadVerificationStatus();
    // The submit button.
    Q_INVOKABLE void submitVerification();

    QCoro::Task<> loadVerificationStatusTask();
    QCoro::Task<> submitVerificationTask();

Q_SIGNALS:
    void loadingChanged();
    void submittingChanged();
    void nameChanged();
    void idNumberChanged();
    void errorsChanged();
    void userChanged();

private:
    // The refusal or network failure behind "实名认证失败: "; none on success, with the
    // service's own message (or none) in successMessage.
    QCoro::Task<std::optional<QString>> sendVerification(QString *successMessage);

    AuthService *m_auth = nullptr;
    bool m_loading = true;
    bool m_submitting = false;
    QString m_name;
    QString m_idNumber;
    QString m_nameError;
    QString m_idNumberError;
    std::optional<User> m_user;
};
