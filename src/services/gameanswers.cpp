/*
 * Turns the catalogue service's replies into game lists, single games and the result maps of
 * download and play requests. Transport failures are ruled out before the status and the payload
 * are looked at, so the user is told about the earliest stage that failed. Download and play share
 * one reading of the reply and differ only in the answer key and texts passed in.
 */
#include "gameanswers.h"

#include "diagnostics.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// The answer's value when it has one (any JSON kind, as the server sent it), else the fallback.
QVariant valueOr(const ApiResponse &response, QLatin1StringView key, const QVariant &fallback)
{
    const QVariant value = response.variant(key);
    return value.isValid() ? value : fallback;
}
}

namespace GameAnswers
{
CatalogueRead readCatalogue(const ApiResponse &response)
{
    // The choice between the two reasons rests on the wording of `errorText`: if the client's
    // phrases change, a timeout is shown as a plain connection failure.
    if (response.networkError) {
        // The client's own texts say which of the two it was; the user gets one of two reasons.
        const bool timedOut = response.errorText.contains(u"timed out"_s) || response.errorText.startsWith(u"no connection within"_s);
        return { std::nullopt, timedOut ? u"连接服务器超时，请检查网络"_s : u"网络连接失败，请检查网络"_s };
    }
    // Tested before the status, so an error page that is not JSON is reported as unreadable data
    // and its HTTP status is not shown.
    if (!response.jsonOk) {
        return { std::nullopt, u"服务器返回的数据无法读取"_s };
    }
    if (response.status != 200) {
        return { std::nullopt, u"服务器暂时无法提供游戏列表（HTTP %1）"_s.arg(response.status) };
    }
    const QJsonValue data = response.value("data"_L1);
    if (!response.succeeded() || !data.isArray()) {
        return { std::nullopt, u"服务器返回的数据无法读取"_s };
    }
    QList<qsizetype> skipped;
    QList<Game> games = Game::readableFromJson(data.toArray(), &skipped);
    // Half of a large list could be bad: name the first ones and count the rest, so that the
    // console shows the fault without drowning in it.
    constexpr qsizetype NamedSkips = 20;
    for (qsizetype i = 0; i < std::min(skipped.size(), NamedSkips); ++i) {
        Diagnostics::line(u"DEBUG: 跳过无法读取的游戏记录，索引 %1"_s.arg(skipped.at(i)));
    }
    // With 25 bad records, 20 lines name an index and this one counts the other 5; with exactly 20
    // it is not printed.
    if (skipped.size() > NamedSkips) {
        Diagnostics::line(u"DEBUG: 另有 %1 条游戏记录无法读取，已跳过"_s.arg(skipped.size() - NamedSkips));
    }
    // The list is present even when every record was skipped, so callers see a successful, empty
    // catalogue and not a failure.
    return { std::move(games), {} };
}

std::optional<QList<Game>> catalogue(const ApiResponse &response)
{
    return readCatalogue(response).games;
}

std::optional<Game> game(const ApiResponse &response)
{
    if (!response.isOk() || !response.succeeded()) {
        return std::nullopt;
    }
    const QJsonValue data = response.value("data"_L1);
    if (!data.isObject()) {
        return std::nullopt;
    }
    return Game::fromJson(data.toObject());
}

AccessTexts downloadTexts()
{
    return { "downloadUrl"_L1, u"无法下载游戏"_s, u"下载失败"_s, u"下载失败，请重试"_s };
}

AccessTexts playTexts()
{
    return { "onlineGameUrl"_L1, u"无法试玩游戏"_s, u"试玩失败"_s, u"试玩失败，请重试"_s };
}

QVariantMap notSignedIn()
{
    return {
        { u"success"_s, false },
        { u"error"_s, u"用户未登录"_s },
        { u"code"_s, u"LOGIN_REQUIRED"_s },
        { u"message"_s, u"请登录后再进行游戏"_s },
    };
}

QVariantMap access(const ApiResponse &response, const AccessTexts &texts)
{
    // This map has no `code`, so the refusal reader classes it as a general error and not as a
    // login or access problem.
    if (response.failedLikeNetwork() || !response.isObject()) {
        return {
            { u"success"_s, false },
            { u"error"_s, u"网络错误"_s },
            { u"message"_s, u"网络连接失败，请检查网络"_s },
        };
    }
    if (response.status == 200 && response.succeeded()) {
        return {
            { u"success"_s, true },
            { QString(texts.answerKey), response.variant(texts.answerKey) },
            { u"message"_s, response.variant("message"_L1) },
        };
    }
    // The server's own text is dropped here: a rejected token gives the same map as a missing one,
    // so callers need one login path.
    if (response.status == 401) {
        return notSignedIn();
    }
    if (response.status == 403) {
        return {
            { u"success"_s, false },
            { u"error"_s, valueOr(response, "error"_L1, u"访问被拒绝"_s) },
            { u"code"_s, valueOr(response, "code"_L1, u"ACCESS_DENIED"_s) },
            { u"message"_s, valueOr(response, "message"_L1, valueOr(response, "error"_L1, texts.deniedMessage)) },
        };
    }
    // Also reached by status 200 without success. Here `error` does not stand in for a missing
    // `message`.
    return {
        { u"success"_s, false },
        { u"error"_s, valueOr(response, "error"_L1, texts.failedError) },
        { u"message"_s, valueOr(response, "message"_L1, texts.failedMessage) },
    };
}
}
