// The account record reader: "user_data" as stored, or an answer's account, read with
// User::fromJsonText (which also scans the text for numbers written as fractions). A record
// that reads must survive being stored and read again unchanged; the date grammar is also fed
// the raw input, and every date it accepts must be written in a form it reads back.
#include "fuzzcheck.h"
#include "user.h"

#include <QJsonDocument>

namespace
{
void exerciseDate(const QString &text)
{
    const std::optional<PreciseDateTime> parsed = PreciseDateTime::parse(text);
    if (!parsed) {
        return;
    }
    const QString written = parsed->toString();
    const std::optional<PreciseDateTime> again = PreciseDateTime::parse(written);
    fuzzCheck(again.has_value(), "a written date parses again", written.toUtf8());
    fuzzCheck(*again == *parsed, "a written date parses back unchanged", text.toUtf8() + " -> " + written.toUtf8());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzInput(data, size);
    exerciseDate(QString::fromUtf8(text));

    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) {
        // The answer form: the account under "user".
        (void)User::fractionKeys(text, QStringLiteral("user"));
    }

    const std::optional<User> user = User::fromJsonText(text);
    if (!user) {
        return 0;
    }
    const QByteArray stored = user->toJsonText();
    fuzzCheck(QJsonDocument::fromJson(stored).object() == user->toJson(), "toJsonText() and toJson() agree", stored);
    const std::optional<User> reread = User::fromJsonText(stored);
    fuzzCheck(reread.has_value(), "a stored record reads again", stored);
    fuzzCheck(*reread == *user, "a stored record reads back unchanged", text + "\n -> " + stored);

    (void)user->displayName();
    (void)user->isVipActiveAt(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    (void)user->vipLevelText();
    (void)user->birthdayTime();
    (void)user->vipExpiryTime();
    return 0;
}
