// The catalogue record reader: any JSON object or array the service (or a cache) could hand
// over, read with Game::fromJson / Game::listFromJson. A record that reads must survive being
// written and read again unchanged, and every derived value the screens show must be computable.
#include "fuzzcheck.h"
#include "game.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{
void exercise(const Game &game)
{
    const QByteArray written = game.toJsonText();
    QJsonParseError error {};
    const QJsonDocument again = QJsonDocument::fromJson(written, &error);
    fuzzCheck(error.error == QJsonParseError::NoError && again.isObject(), "toJsonText() writes a JSON object", written);
    // Compared as written text: a large whole-number rating is written as its shortest digits,
    // which the JSON model reads back as an integer rather than as the same double.
    fuzzCheck(QJsonDocument(again.object()).toJson(QJsonDocument::Compact) == QJsonDocument(game.toJson()).toJson(QJsonDocument::Compact),
        "toJsonText() and toJson() agree", written);
    const std::optional<Game> reread = Game::fromJson(again.object());
    fuzzCheck(reread.has_value(), "a written record reads again", written);
    fuzzCheck(*reread == game, "a written record reads back unchanged", written);

    (void)game.supportedPlatforms();
    (void)game.cardLabel();
    (void)game.detailLabel();
    (void)game.hasPlatformDownloadUrl();
    (void)game.platformDownloadUrlText();
    (void)game.downloadUrlsForQml();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzInput(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject()) {
        if (const std::optional<Game> game = Game::fromJson(document.object())) {
            exercise(*game);
        }
    } else if (document.isArray()) {
        if (const std::optional<QList<Game>> games = Game::listFromJson(document.array())) {
            fuzzCheck(games->size() == document.array().size(), "a list that reads keeps every element", text);
            for (const Game &game : *games) {
                exercise(game);
            }
        }
    }
    return 0;
}
