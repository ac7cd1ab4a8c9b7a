#pragma once

#include "apiresponse.h"
#include "game.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// How the game service reads the catalogue service's answers. Pure functions of the answer, so
// that every answer the service could send can be tried without a network.
namespace GameAnswers
{
// One catalogue answer read: the games, or why there are none (a text for the user).
struct CatalogueRead
{
    std::optional<QList<Game>> games;
    QString error;
};
// The catalogue envelope of "/games", "/games/category/<code>" and "/games/search": status
// 200, `success` true and a `data` list. A record in it that cannot be read is left out with a
// diagnostic line naming its index; the others are kept.
[[nodiscard]] CatalogueRead readCatalogue(const ApiResponse &response);
[[nodiscard]] std::optional<QList<Game>> catalogue(const ApiResponse &response);
// "/games/<id>": the same envelope with one game as `data`.
[[nodiscard]] std::optional<Game> game(const ApiResponse &response);

// The texts of one access request ("/games/<id>/download" or "/games/<id>/play").
struct AccessTexts
{
    // The answer key handed on: "downloadUrl" or "onlineGameUrl".
    QLatin1StringView answerKey;
    QString deniedMessage;
    QString failedError;
    QString failedMessage;
};
[[nodiscard]] AccessTexts downloadTexts();
[[nodiscard]] AccessTexts playTexts();

// The result map of an access request: `success` and the answer key and `message`, or
// `error`, `code` (for refusals) and `message`.
[[nodiscard]] QVariantMap access(const ApiResponse &response, const AccessTexts &texts);
// The result of an access request made while signed out.
[[nodiscard]] QVariantMap notSignedIn();
}
