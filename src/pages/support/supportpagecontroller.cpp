/*
 * Fills, checks and sends the feedback form. Construction takes a name and an email address from
 * the stored account, if there is one. Submitting validates the four fields, posts them trimmed
 * and reports the outcome through the message queue. Success empties the form, while a failure
 * leaves the text in place for another try. The submitting flag spans the request and keeps a
 * second one from starting.
 */
#include "supportpagecontroller.h"

#include "apiclient.h"
#include "appsettings.h"
#include "diagnostics.h"
#include "messagequeue.h"
#include "preferencestore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

SupportPageController::SupportPageController(QObject *parent)
    : QObject(parent)
{
    loadUserInfo();
}

QString SupportPageController::validateName(const QString &text)
{
    return text.isEmpty() ? u"请输入您的姓名"_s : QString();
}

QString SupportPageController::validateEmail(const QString &text)
{
    if (text.isEmpty()) {
        return u"请输入您的邮箱地址"_s;
    }
    // Anchored at the start only: whatever follows the first dotted domain part is accepted.
    static const QRegularExpression pattern(u"^[^@]+@[^@]+\\.[^@]+"_s);
    return pattern.match(text).hasMatch() ? QString() : u"请输入有效的邮箱地址"_s;
}

QString SupportPageController::validateSubject(const QString &text)
{
    return text.isEmpty() ? u"请输入反馈主题"_s : QString();
}

QString SupportPageController::validateDescription(const QString &text)
{
    // Tested first because empty text would otherwise get the length message. Nine code units
    // fail, ten pass.
    if (text.isEmpty()) {
        return u"请输入详细描述"_s;
    }
    // Counted in UTF-16 code units, as the field's own counter counts.
    return text.size() < 10 ? u"描述内容至少需要10个字符"_s : QString();
}

void SupportPageController::setName(const QString &text)
{
    // Emitting only on a real change keeps a two-way binding with the text field from echoing back
    // and forth.
    if (text != m_name) {
        m_name = text;
        Q_EMIT nameChanged();
    }
}

void SupportPageController::setEmail(const QString &text)
{
    if (text != m_email) {
        m_email = text;
        Q_EMIT emailChanged();
    }
}

void SupportPageController::setSubject(const QString &text)
{
    if (text != m_subject) {
        m_subject = text;
        Q_EMIT subjectChanged();
    }
}

void SupportPageController::setDescription(const QString &text)
{
    if (text != m_description) {
        m_description = text;
        Q_EMIT descriptionChanged();
    }
}

QString SupportPageController::contactEmail()
{
    return AppSettings::supportEmail();
}

QString SupportPageController::contactWebsite()
{
    return AppSettings::supportWebsite();
}

// Takes the nickname, or the username if that is empty, and then the email. {"nickname": "",
// "username": "li", "email": null} sets the name to "li" and leaves the email field alone. A value
// of the wrong type ends the loading at that point, so a bad nickname also skips the email, while
// a bad email keeps the name already set.
void SupportPageController::loadUserInfo()
{
    const PrefValue<QString> stored = PreferenceStore::instance()->getString(u"user_data"_s);
    // No stored account is an ordinary case, so it leaves the fields empty without a diagnostic
    // line.
    if (!stored.has()) {
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.value().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Diagnostics::line(u"加载用户信息失败: the stored account is not a JSON object"_s);
        return;
    }
    const QJsonObject user = document.object();
    // A present value that is not text cannot fill a field; whatever was filled before stays.
    const auto textOf = [&user](const char *key, QString *out) {
        const QJsonValue value = user.value(QLatin1StringView(key));
        // A missing key reads as undefined. Like null it counts as empty text and not as an error,
        // which lets the username step in for the nickname.
        if (value.isNull() || value.isUndefined()) {
            *out = QString();
            return true;
        }
        if (!value.isString()) {
            Diagnostics::line(u"加载用户信息失败: "_s + QLatin1StringView(key) + u" is not text"_s);
            return false;
        }
        *out = value.toString();
        return true;
    };
    QString nickname;
    if (!textOf("nickname", &nickname)) {
        return;
    }
    if (!nickname.isEmpty()) {
        setName(nickname);
    } else {
        QString username;
        if (!textOf("username", &username)) {
            return;
        }
        if (!username.isEmpty()) {
            setName(username);
        }
    }
    QString email;
    if (!textOf("email", &email)) {
        return;
    }
    if (!email.isEmpty()) {
        setEmail(email);
    }
}

bool SupportPageController::validate()
{
    // All four checks run before the results are combined; joining the calls with && would stop at
    // the first failure and leave the other messages out of date.
    m_nameError = validateName(m_name);
    m_emailError = validateEmail(m_email);
    m_subjectError = validateSubject(m_subject);
    m_descriptionError = validateDescription(m_description);
    Q_EMIT errorsChanged();
    return m_nameError.isEmpty() && m_emailError.isEmpty() && m_subjectError.isEmpty() && m_descriptionError.isEmpty();
}

void SupportPageController::setSubmitting(bool submitting)
{
    if (submitting != m_submitting) {
        m_submitting = submitting;
        Q_EMIT submittingChanged();
    }
}

void SupportPageController::submitFeedback()
{
    submit();
}

QCoro::Task<> SupportPageController::submit()
{
    // The flag is tested first, so a tap during a request does not validate again or change the
    // messages shown.
    if (m_submitting || !validate()) {
        co_return;
    }
    setSubmitting(true);
    QPointer<SupportPageController> self(this);
    // The texts are copied before the wait, so edits made during the request do not alter what is
    // sent.
    const QJsonObject body {
        { u"name"_s, m_name.trimmed() },
        { u"email"_s, m_email.trimmed() },
        { u"subject"_s, m_subject.trimmed() },
        { u"message"_s, m_description.trimmed() },
    };
    const ApiResponse response = co_await ApiClient::instance()->post(u"/feedback"_s, body, AuthMode::IfSignedIn);
    // The page may have been closed during the request; its members are gone then, and there is no
    // flag left to reset.
    if (!self) {
        co_return;
    }

    QString failure;
    // The order matters, as each test relies on the ones before it. A status of 500 gives the
    // fixed text whatever the body says, a 200 with unreadable JSON gives the client's own text,
    // and only a readable refusal is asked for its "error" field.
    if (response.networkError) {
        failure = response.errorText;
    } else if (response.status != 200) {
        failure = u"Exception: 提交失败，请稍后再试"_s;
    } else if (!response.jsonOk) {
        failure = response.errorText;
    } else if (!response.succeeded()) {
        failure = u"Exception: "_s + response.text(QLatin1StringView("error"), u"提交失败"_s);
    }

    if (failure.isEmpty()) {
        // Cleared through the setters, so the bound fields are notified and empty as well.
        setName({});
        setEmail({});
        setSubject({});
        setDescription({});
        MessageQueue::instance()->success(u"反馈提交成功，感谢您的支持！"_s);
    } else {
        MessageQueue::instance()->failure(u"提交失败: "_s + failure);
    }
    // Reached after success and failure alike; otherwise the flag would block every later
    // submission.
    setSubmitting(false);
}
