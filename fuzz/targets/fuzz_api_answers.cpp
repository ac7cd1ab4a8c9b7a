// The answers of the web service, as every service decodes them: the client's decoding
// (ApiResponse::fromAnswer), the catalogue (GameAnswers), the account (AuthAnswers), the VIP
// refresh (the account reader on `data`), the invitations (InvitationResult), the access rules
// that read a refusal and a stored account (GameAccess) and the youth-mode day key.
//
// Input: the first byte picks the HTTP status, the rest is the body.
#include "authanswers.h"
#include "fuzzcheck.h"
#include "gameaccess.h"
#include "gameanswers.h"
#include "invitationservice.h"
#include "parentalcontrolservice.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace
{
void checkResultMap(const QVariantMap &result, const QByteArray &body)
{
    fuzzCheck(result.value(u"success"_s).typeId() == QMetaType::Bool, "every result map says success or not", body);
    if (!result.value(u"success"_s).toBool()) {
        fuzzCheck(result.contains(u"error"_s), "a failure has an error", body);
    }
}

void gameAnswers(const ApiResponse &response)
{
    if (const std::optional<QList<Game>> games = GameAnswers::catalogue(response)) {
        fuzzCheck(response.isOk() && response.succeeded(), "a catalogue comes only from a successful answer", response.body);
        for (const Game &game : *games) {
            (void)game.supportedPlatforms();
            (void)game.hasPlatformDownloadUrl();
        }
    }
    if (const std::optional<Game> game = GameAnswers::game(response)) {
        (void)game->toJsonText();
    }
    for (const GameAnswers::AccessTexts &texts : { GameAnswers::downloadTexts(), GameAnswers::playTexts() }) {
        const QVariantMap result = GameAnswers::access(response, texts);
        checkResultMap(result, response.body);
        if (!result.value(u"success"_s).toBool()) {
            fuzzCheck(result.contains(u"message"_s), "a refused access has a message", response.body);
            const GameAccess::Refusal refusal = GameAccess::readRefusal(result);
            (void)refusal.offersVerification();
        }
    }
}

void authAnswers(const ApiResponse &response)
{
    checkResultMap(AuthAnswers::sendCode(response), response.body);
    checkResultMap(AuthAnswers::recovery(response), response.body);
    checkResultMap(AuthAnswers::deletion(response), response.body);

    const AuthAnswers::Login login = AuthAnswers::phoneLogin(response);
    checkResultMap(login.result, response.body);
    if (login.succeeded()) {
        fuzzCheck(AuthAnswers::isSendableToken(login.token), "a stored token can be sent back", response.body);
        fuzzCheck(User::fromJson(login.user, User::fractionKeys(response.body, u"user"_s)).has_value(), "a stored account reads", response.body);
    } else {
        fuzzCheck(login.token.isEmpty() && login.user.isEmpty(), "a refused sign-in stores nothing", response.body);
    }
    if (login.recoveryToken) {
        fuzzCheck(!login.recoveryToken->isEmpty() && AuthAnswers::isSendableToken(*login.recoveryToken), "a recovery token can be sent back", response.body);
    }

    const AuthAnswers::CurrentUser current = AuthAnswers::currentUser(response);
    if (current.outcome == AuthAnswers::CurrentUser::Outcome::Keep) {
        fuzzCheck(current.user.has_value(), "a kept account is readable", response.body);
        // What is stored as "user_data" reads again for the screens that show it.
        const QByteArray stored = QJsonDocument(current.record).toJson(QJsonDocument::Compact);
        fuzzCheck(User::fromJsonText(stored).has_value(), "the stored account reads again", stored);
        const GameAccess::Decision decision = GameAccess::decide(true, current.record, QDate(2026, 12, 15));
        (void)decision.allowed();
    }
}

void otherAnswers(const ApiResponse &response)
{
    // The VIP refresh keeps the account under `data`; it is stored with toJsonText().
    const QJsonValue data = response.value("data"_L1);
    if (data.isObject()) {
        if (const std::optional<User> user = User::fromJson(data.toObject())) {
            fuzzCheck(User::fromJsonText(user->toJsonText()).has_value(), "a refreshed account reads again", response.body);
            (void)user->vipLevelText();
        }
    }

    // The invitation results as the diagnostics print them.
    InvitationResult result;
    result.success = true;
    result.data = data;
    (void)result.toString();
    result.success = false;
    result.error = response.text("error"_L1, response.text("message"_L1));
    (void)result.toString();

    // The stored account as the access rules read it, whatever it holds.
    (void)GameAccess::decide(true, response.object(), QDate(2026, 12, 15));
}

void dayKey(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    const QDate date = ParentalControlService::parseDayKey(text);
    if (date.isValid()) {
        fuzzCheck(ParentalControlService::dayKey(date) == text, "a day key reads back to its own text", body);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static constexpr int statuses[] = { 200, 200, 200, 401, 403, 400, 404, 500 };
    const int status = statuses[data[0] % std::size(statuses)];
    const ApiResponse response = ApiResponse::fromAnswer(status, fuzzInput(data + 1, size - 1));
    fuzzCheck(response.status == status && !response.networkError, "an answer that arrived is no network error", response.body);
    fuzzCheck(response.jsonOk == response.errorText.isEmpty(), "an answer is JSON or says why not", response.body);
    if (response.jsonOk) {
        fuzzCheck(response.json.isObject() || response.json.isArray(), "a JSON answer is an object or an array", response.body);
    }
    (void)response.text("error"_L1);
    (void)response.variant("message"_L1);

    gameAnswers(response);
    authAnswers(response);
    otherAnswers(response);
    dayKey(response.body);
    return 0;
}
