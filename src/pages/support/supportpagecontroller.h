#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The help screen: the feedback form, sent to the service, and the other ways to reach
// customer service. The form is checked only when it is submitted; each field's message stays
// under it until the next submission.
class SupportPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString subjectError READ subjectError NOTIFY errorsChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QString contactEmail READ contactEmail CONSTANT)
    Q_PROPERTY(QString contactWebsite READ contactWebsite CONSTANT)

public:
    // Pre-fills the name and e-mail from the stored account.
    explicit SupportPageController(QObject *parent = nullptr);

    // The field checks, on the texts as typed; an empty result means valid.
    [[nodiscard]] static QString validateName(const QString &text);
    [[nodiscard]] static QString validateEmail(const QString &text);
    [[nodiscard]] static QString validateSubject(const QString &text);
    [[nodiscard]] static QString validateDescription(const QString &text);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &text);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &text);
    [[nodiscard]] QString subject() const { return m_subject; }
    void setSubject(const QString &text);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &text);
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString emailError() const { return m_emailError; }
    [[nodiscard]] QString subjectError() const { return m_subjectError; }
    [[nodiscard]] QString descriptionError() const { return m_descriptionError; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] static QString contactEmail();
    [[nodiscard]] static QString contactWebsite();

    // Checks the four fields; false shows their messages.
    Q_INVOKABLE bool validate();
    // "提交反馈"
    Q_INVOKABLE void submitFeedback();

    QCoro::Task<> submit();

Q_SIGNALS:
    void nameChanged();
    void emailChanged();
    void subjectChanged();
    void descriptionChanged();
    void errorsChanged();
    void submittingChanged();

private:
    void loadUserInfo();
    void setSubmitting(bool submitting);

    QString m_name;
    QString m_email;
    QString m_subject;
    QString m_description;
    QString m_nameError;
    QString m_emailError;
    QString m_subjectError;
    QString m_descriptionError;
    bool m_submitting = false;
};
