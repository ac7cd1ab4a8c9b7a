// The catalogue at 10,000 games: how long from the request until `games` is filled, what one
// game costs in memory, and one pass of the local filter (one keystroke). Each figure is printed
// next to a baseline from the same run: the same bytes parsed with QJsonDocument alone.
//
// Targets (printed, never asserted): building the records costs at most 2 x the bare parse; one
// local filter pass under 5 ms.

#include "apiclient.h"
#include "appsettings.h"
#include "game.h"
#include "gameservice.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include "localservice.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
constexpr int GameCount = 10000;
constexpr int Runs = 7;

const QStringList Codes { u"action"_s, u"adventure"_s, u"puzzle"_s, u"strategy"_s, u"racing"_s, u"sports"_s, u"casual"_s, u"rpg"_s, u"shooter"_s,
    u"simulation"_s, u"legend"_s };
const QStringList Words { u"星辰"_s, u"远征"_s, u"幻境"_s, u"王国"_s, u"传说"_s, u"赛道"_s, u"迷宫"_s, u"战舰"_s, u"Dragon"_s, u"Quest"_s, u"Pixel"_s,
    u"Legend"_s };

// A seed file shaped like the real catalogue: every field present, text lists and a per-platform
// map.
QByteArray makeSeed()
{
    QJsonArray games;
    for (int i = 0; i < GameCount; ++i) {
        const QString name = Words[i % Words.size()] + Words[(i / 7) % Words.size()] + u" %1"_s.arg(i);
        QJsonObject game {
            { u"id"_s, i + 1 },
            { u"name"_s, name },
            { u"description"_s, u"在%1的世界里展开一段全新的冒险，收集道具、结识伙伴，挑战强大的首领。A journey of %2 levels."_s.arg(name).arg(i % 90 + 10) },
            { u"category"_s, Codes[i % Codes.size()] },
            { u"imageUrl"_s, u"https://cdn.lumora.example/games/%1/cover.jpg"_s.arg(i) },
            { u"iconUrl"_s, u"https://cdn.lumora.example/games/%1/icon.png"_s.arg(i) },
            { u"screenshots"_s, QJsonArray { u"https://cdn.lumora.example/games/%1/s1.jpg"_s.arg(i), u"https://cdn.lumora.example/games/%1/s2.jpg"_s.arg(i) } },
            { u"rating"_s, 3.0 + (i % 20) / 10.0 },
            { u"downloads"_s, qint64(i) * 7919 },
            { u"size"_s, u"%1 MB"_s.arg(100 + i % 900) },
            { u"version"_s, u"1.%1.0"_s.arg(i % 30) },
            { u"developer"_s, u"工作室 %1"_s.arg(i % 200) },
            { u"releaseDate"_s, u"2024-03-07T10:00:00Z"_s },
            { u"isFeatured"_s, i % 500 == 0 },
            { u"tags"_s, QJsonArray { Words[i % Words.size()], u"多人"_s, u"tag%1"_s.arg(i % 50) } },
            { u"packageName"_s, u"com.lumora.game%1"_s.arg(i) },
            { u"downloadUrl"_s, u"https://dl.lumora.example/%1/setup.exe"_s.arg(i) },
            { u"downloadUrls"_s,
                QJsonObject {
                    { u"windows"_s, u"https://dl.lumora.example/%1/win.exe"_s.arg(i) }, { u"android"_s, u"https://dl.lumora.example/%1/a.apk"_s.arg(i) } } },
            { u"status"_s, u"active"_s },
            { u"createdAt"_s, u"2024-01-01T08:00:00Z"_s },
            { u"updatedAt"_s, u"2024-06-01T08:00:00Z"_s },
            { u"isOnlineGame"_s, i % 10 == 0 },
            { u"onlineGameUrl"_s, i % 10 == 0 ? QJsonValue(u"https://play.lumora.example/%1/"_s.arg(i)) : QJsonValue(QJsonValue::Null) },
        };
        games.append(game);
    }
    return QJsonDocument(games).toJson(QJsonDocument::Compact);
}

size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

template<typename F>
double timeMs(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<QByteArray> fetchBytes(QNetworkAccessManager *network, QUrl url)
{
    QNetworkReply *reply = network->get(QNetworkRequest(url));
    co_await reply;
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    co_return body;
}

void line(const char *what, double value, const char *unit, const QString &comparison)
{
    std::printf("  %-52s %10.2f %s   %s\n", what, value, unit, qPrintable(comparison));
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir state;
    qputenv("LUMORA_STATE_DIR", state.path().toUtf8());

    QFile seed(state.filePath(u"games.json"_s));
    if (!seed.open(QIODevice::WriteOnly) || seed.write(makeSeed()) < 0) {
        std::printf("cannot write the seed file\n");
        return 1;
    }
    seed.close();
    LocalService::Options options;
    options.gamesFile = seed.fileName().toStdString();
    LocalService service(options);
    if (service.start() < 0) {
        std::printf("the local service did not start\n");
        return 1;
    }
    AppSettings::setApiBaseForTesting(QString::fromStdString(service.apiBase()));

    // The bytes the service sends for "/games", for the measurements in memory.
    QNetworkAccessManager plain;
    const QUrl url(AppSettings::apiBase() + u"/games"_s);
    const QByteArray catalogue = QCoro::waitFor(fetchBytes(&plain, url));

    std::printf("Catalogue of %d games from the local service, %.1f MB of JSON, median of %d runs\n\n", GameCount, catalogue.size() / 1e6, Runs);

    // 1. Parsing alone versus parsing and building the records, from the same bytes in memory.
    QList<double> parseTimes;
    QList<double> buildTimes;
    for (int run = 0; run < Runs; ++run) {
        QJsonDocument document;
        parseTimes.append(timeMs([&] {
            document = QJsonDocument::fromJson(catalogue);
        }));
        std::optional<QList<Game>> games;
        buildTimes.append(timeMs([&] {
            games = Game::listFromJson(document.object().value(u"data"_s).toArray());
        }));
        if (!games || games->size() != GameCount) {
            std::printf("the catalogue did not read\n");
            return 1;
        }
    }
    const double parse = median(parseTimes);
    const double build = median(buildTimes);
    std::printf("Records from bytes in memory\n");
    line("baseline: QJsonDocument::fromJson alone", parse, "ms", QString());
    line("building the 10,000 records from the parsed JSON", build, "ms", u"= %1 x the bare parse (target <= 2 x)"_s.arg(build / parse, 0, 'f', 2));

    // 2. Memory: the records kept by the service against the parsed document they come from.
    {
        const size_t before = heapBytes();
        auto *document = new QJsonDocument(QJsonDocument::fromJson(catalogue));
        const size_t withDocument = heapBytes();
        const QList<Game> games = *Game::listFromJson(document->object().value(u"data"_s).toArray());
        delete document;
        const size_t withGames = heapBytes();
        std::printf("\nMemory (heap in use)\n");
        line("baseline: parsed QJsonDocument, per game", double(withDocument - before) / GameCount, "bytes", QString());
        line("Game records, per game", double(withGames - before) / GameCount, "bytes",
            u"= %1 x the parsed JSON"_s.arg(double(withGames - before) / double(withDocument - before), 0, 'f', 2));
    }

    // The whole loaded catalogue as the service keeps it (records and the filter's keys).
    {
        GameService first;
        QCoro::waitFor(first.loadGames()); // opens the preference store and the connection
        GameService measured;
        const size_t before = heapBytes();
        QCoro::waitFor(measured.loadGames());
        const size_t after = heapBytes();
        line("GameService with the catalogue loaded, per game", double(after - before) / GameCount, "bytes", QString());
    }

    // 3. From the request to `games` filled, through the service, against fetching the same
    // bytes and parsing them alone.
    QList<double> fetchParseTimes;
    QList<double> clientTimes;
    QList<double> serviceTimes;
    GameService games;
    for (int run = 0; run < Runs; ++run) {
        fetchParseTimes.append(timeMs([&] {
            const QByteArray bytes = QCoro::waitFor(fetchBytes(&plain, url));
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            if (document.object().value(u"data"_s).toArray().size() != GameCount) {
                std::printf("the baseline fetch failed\n");
                std::exit(1);
            }
        }));
        clientTimes.append(timeMs([&] {
            QCoro::waitFor(ApiClient::instance()->get(u"/games"_s));
        }));
        serviceTimes.append(timeMs([&] {
            QCoro::waitFor(games.loadGames());
        }));
        if (games.games().size() != GameCount) {
            std::printf("the service did not load the catalogue\n");
            return 1;
        }
    }
    std::printf("\nRequest to `games` filled (loopback)\n");
    line("baseline: GET + QJsonDocument::fromJson alone", median(fetchParseTimes), "ms", QString());
    line("ApiClient::get (bounded read + parse)", median(clientTimes), "ms",
        u"= %1 x the baseline"_s.arg(median(clientTimes) / median(fetchParseTimes), 0, 'f', 2));
    line("GameService::loadGames until games is filled", median(serviceTimes), "ms",
        u"= %1 x the baseline"_s.arg(median(serviceTimes) / median(fetchParseTimes), 0, 'f', 2));

    // 4. One keystroke of the local filter over the loaded catalogue.
    std::printf("\nLocal filter, one pass over %d games (target < 5 ms)\n", GameCount);
    QCoro::waitFor(games.filterByCategory(QString()));
    const auto pass = [&games, parse](const QString &query, const char *what) {
        // Sets the search text (the service answers it too; only the local pass is timed).
        QCoro::waitFor(games.searchGames(query));
        QList<double> times;
        qsizetype hits = 0;
        for (int run = 0; run < 21; ++run) {
            times.append(timeMs([&] {
                hits = games.filterGamesLocally().size();
            }));
        }
        line(what, median(times), "ms", u"%1 hits (bare parse: %2 ms)"_s.arg(hits).arg(parse, 0, 'f', 2));
    };
    pass(u"d"_s, "first keystroke \"d\" (many hits)");
    pass(u"星"_s, "first keystroke \"星\"");
    pass(u"zzq"_s, "a text nothing contains (no hits, full scan)");
    QCoro::waitFor(games.filterByCategory(u"rpg"_s));
    pass(u"q"_s, "\"q\" with the category rpg active");

    // A scan with no copying and no lower-casing, the least any filter can do.
    const QList<Game> &loaded = games.games();
    QList<double> scanTimes;
    qsizetype scanHits = 0;
    for (int run = 0; run < 21; ++run) {
        scanTimes.append(timeMs([&] {
            scanHits = std::count_if(loaded.cbegin(), loaded.cend(), [](const Game &game) {
                return game.name.contains(u"d"_s, Qt::CaseInsensitive);
            });
        }));
    }
    line("baseline: names only, case-insensitive contains", median(scanTimes), "ms", u"%1 hits"_s.arg(scanHits));

    ApiClient::instance()->network()->clearConnectionCache();
    plain.clearConnectionCache();
    service.stop();
    return 0;
}
