/*
 * Serves the game catalogue: lists, search, single games, the download and play gate, drawn
 * pictures and the browser game pages. Queries for whole games select gameColumns and go through
 * gameFromRow, which parses the stored JSON text and passes paths through ctx.absolute. The list
 * routes differ only in their WHERE clause and share sendGameList. Download and play meet in
 * handleGameAccess, which depends on the birthday and verification time kept in users. Each
 * handler takes the database lock itself before its first query.
 */
#include "servercontext.h"
#include "serveridentity.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

using serverjson::Value;
using namespace serverhttp;

namespace
{

// gameFromRow reads these by position, from 0 for id to 22 for online_game_url. A column added in
// the middle shifts every index after it, so add new ones at the end.
constexpr const char *gameColumns
    = "id, name, description, category, image_url, icon_url, screenshots, rating, downloads, size, version, developer, release_date, is_featured, "
      "tags, package_name, download_url, download_urls, status, created_at, updated_at, is_online_game, online_game_url";

Value gameFromRow(const ServerContext &ctx, const ServerDatabase::Statement &st)
{
    // Text that does not parse as JSON becomes an empty array, so one bad row does not break a
    // whole list. tags below is treated the same way.
    Value screenshots = serverjson::parse(st.text(6)).value_or(Value(serverjson::Array()));
    for (Value &s : screenshots.array()) {
        s = Value(ctx.absolute(s.toString()));
    }
    // Stays a JSON null when the column is NULL or does not parse; otherwise the platform keys are
    // kept and only their URLs are rewritten.
    Value downloadUrls;
    if (const auto urls = st.optionalText(17)) {
        downloadUrls = serverjson::parse(*urls).value_or(Value());
        for (auto &entry : downloadUrls.object()) {
            entry.second = Value(ctx.absolute(entry.second.toString()));
        }
    }
    Value online;
    if (const auto url = st.optionalText(22)) {
        online = Value(ctx.absolute(*url));
    }
    Value g;
    g.set("id", st.integer(0))
        .set("name", st.text(1))
        .set("description", st.text(2))
        .set("category", st.text(3))
        .set("imageUrl", ctx.absolute(st.text(4)))
        .set("iconUrl", ctx.absolute(st.text(5)))
        .set("screenshots", std::move(screenshots))
        .set("rating", st.real(7))
        .set("downloads", st.integer(8))
        .set("size", st.text(9))
        .set("version", st.text(10))
        .set("developer", st.text(11))
        .set("releaseDate", isoTime(st.integer(12)))
        .set("isFeatured", st.integer(13) != 0)
        .set("tags", serverjson::parse(st.text(14)).value_or(Value(serverjson::Array())))
        .set("packageName", st.text(15))
        .set("downloadUrl", ctx.absolute(st.text(16)))
        .set("downloadUrls", std::move(downloadUrls))
        .set("status", st.text(18))
        .set("createdAt", isoTime(st.integer(19)))
        .set("updatedAt", isoTime(st.integer(20)))
        .set("isOnlineGame", st.integer(21) != 0)
        .set("onlineGameUrl", std::move(online));
    return g;
}

void sendGameList(ServerContext &ctx, httplib::Response &res, ServerDatabase::Statement &st)
{
    serverjson::Array games;
    while (st.step()) {
        games.push_back(gameFromRow(ctx, st));
    }
    Value body;
    // Counted before the move below, which may leave games empty. The lists are not paged, so
    // total equals the length of data.
    const auto total = std::int64_t(games.size());
    body.set("success", true).set("data", std::move(games)).set("total", total);
    sendJson(res, 200, body);
}

// The whole text must be a number: "12a" stops early at the a, and a run of digits too long for 64
// bits reports a range error. Both give none, as does empty text.
std::optional<std::int64_t> parseId(const std::string &text)
{
    std::int64_t id = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), id);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

// Download and play share their gate: a signed-in, real-name verified adult.
void handleGameAccess(ServerContext &ctx, const httplib::Request &req, httplib::Response &res, bool play)
{
    // Refusals come in a fixed order: 401 for the login, 404 for the game, 403 for the
    // verification, 403 for the age, and last whether the game offers this kind of access.
    const char *verb = play ? "试玩" : "下载";
    auto lock = ctx.db.lock();
    const auto token = bearerToken(req);
    const auto userId = token ? serverauth::userForToken(ctx, *token, serverauth::TokenKind::Session) : std::nullopt;
    if (!userId) {
        sendError(res, 401, "用户未登录", "请登录后再进行游戏", "LOGIN_REQUIRED");
        return;
    }
    const auto gameId = parseId(req.matches[1]);
    auto st = ctx.db.prepare(std::string("SELECT ") + gameColumns + " FROM games WHERE id = ? AND status = 'active'");
    // The -1 only fills the parameter when the id did not parse; the test below then answers 404
    // without running the query.
    st.bind(1, gameId.value_or(-1));
    if (!gameId || !st.step()) {
        sendError(res, 404, "游戏不存在", "未找到该游戏", "GAME_NOT_FOUND");
        return;
    }
    const Value game = gameFromRow(ctx, st);

    auto user = ctx.db.prepare("SELECT birthday, real_name_verified_at FROM users WHERE id = ?");
    user.bind(1, *userId);
    user.step();
    serveridentity::Date birth;
    // Expects the YYYY-MM-DD text that verifyRealName writes. All three numbers must be read, so a
    // birthday in another form counts as not verified instead of giving a wrong age.
    if (user.isNull(1) || user.isNull(0) || std::sscanf(user.text(0).c_str(), "%4d-%2d-%2d", &birth.year, &birth.month, &birth.day) != 3) {
        sendError(res, 403, "未完成实名认证", std::string("根据规定，您需要完成实名认证后才能") + verb + "游戏", "REAL_NAME_REQUIRED");
        return;
    }
    serveridentity::Date today;
    ctx.today(today.year, today.month, today.day);
    // An age of 17 is refused and 18 passes. The age is worked out on each request, so a user
    // gains access without verifying again.
    if (serveridentity::ageOn(birth, today) < 18) {
        sendError(res, 403, "未满18周岁", std::string("根据规定，未满18周岁的用户无法") + verb + "游戏", "AGE_RESTRICTION");
        return;
    }

    Value body;
    body.set("success", true);
    if (play) {
        if (!game["isOnlineGame"].toBool() || game["onlineGameUrl"].toString().empty()) {
            sendError(res, 400, "该游戏不支持在线试玩", "该游戏不支持在线试玩", "NOT_ONLINE_GAME");
            return;
        }
        body.set("onlineGameUrl", game["onlineGameUrl"]).set("message", "开始试玩");
    } else {
        // The program installs the Windows build; a game with one URL for all platforms uses it.
        std::string url = game["downloadUrls"]["windows"].toString();
        // The single URL is used only when no platform is listed. A game with just an android
        // entry gets PLATFORM_NOT_SUPPORTED even if download_url is set, since that file may not
        // be for Windows.
        if (url.empty() && game["downloadUrls"].object().empty()) {
            url = game["downloadUrl"].toString();
        }
        if (url.empty()) {
            sendError(res, 404, "暂不支持当前平台下载", "该游戏暂无Windows版本", "PLATFORM_NOT_SUPPORTED");
            return;
        }
        body.set("downloadUrl", url).set("message", "获取下载链接成功");
    }
    // Reached only after every refusal, and for play as well as download, so the counter covers
    // both.
    ctx.db.prepare("UPDATE games SET downloads = downloads + 1 WHERE id = ?").bind(1, *gameId).run();
    sendJson(res, 200, body);
}

std::string xmlEscape(const std::string &s)
{
    // Works in one pass, so the & of an added entity is not escaped again: a<b becomes a&lt;b.
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so none of them matches a case.
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

const char *categoryColour(std::string category)
{
    for (char &c : category) {
        // tolower is undefined for negative values, and a plain char can be negative for non-ASCII
        // bytes, hence the cast. The category is taken by value so that it can be changed here.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char *, const char *> colours[] = {
        { "action", "#F44336" },
        { "adventure", "#4CAF50" },
        { "puzzle", "#9C27B0" },
        { "strategy", "#3F51B5" },
        { "racing", "#FF9800" },
        { "sports", "#2196F3" },
        { "casual", "#E91E63" },
        { "rpg", "#009688" },
        { "shooter", "#FF5722" },
        { "simulation", "#795548" },
        { "legend", "#FFC107" },
    };
    for (const auto &[code, colour] : colours) {
        if (category == code) {
            return colour;
        }
    }
    // A category not in the table, including one written in Chinese, gets this colour.
    return "#6C5CE7";
}

// Pictures are drawn on request from the game's own name and category, so every seeded URL
// resolves and the catalogue looks alike on any machine.
std::string gameSvg(const std::string &name, const std::string &category, const std::string &kind, int shot)
{
    const std::string colour = categoryColour(category);
    const std::string title = xmlEscape(name);
    std::ostringstream svg;
    if (kind == "icon") {
        const auto lead = name.empty() ? 0u : unsigned(static_cast<unsigned char>(name[0]));
        // The first byte of a UTF-8 character tells its length: 0x41 for A means one byte, 0xE4
        // for 传 means three. Cutting by that length keeps the icon from showing half a character.
        const std::size_t firstBytes = name.empty() ? 0 : lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string first = xmlEscape(name.substr(0, firstBytes));
        // The svg( delimiter, here and below, is needed where the text contains url(#g)", because
        // )" would end a plain raw string.
        svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
            << R"(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color=")" << colour
            << R"("/><stop offset="1" stop-color="#1E2746"/></linearGradient></defs>)"
            << R"svg(<rect width="256" height="256" rx="48" fill="url(#g)"/>)svg"
            << R"(<circle cx="200" cy="56" r="36" fill="#FFFFFF" fill-opacity="0.12"/>)"
            << R"(<text x="128" y="160" font-family="Noto Sans CJK SC, sans-serif" font-size="112" font-weight="700" fill="#FFFFFF" text-anchor="middle">)"
            << first << "</text></svg>";
        return svg.str();
    }
    // Both sizes are 16:9, and everything drawn below is placed in fractions of them.
    const int w = kind == "cover" ? 960 : 1280;
    const int h = kind == "cover" ? 540 : 720;
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << w << R"(" height=")" << h << R"(" viewBox="0 0 )" << w << ' ' << h << R"(">)"
        << R"(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color=")" << colour
        << R"("/><stop offset="1" stop-color="#0D1421"/></linearGradient></defs>)"
        << R"(<rect width=")" << w << R"(" height=")" << h << R"svg(" fill="url(#g)"/>)svg";
    // A few soft shapes whose places depend on the picture, so screenshots differ from each other.
    for (int i = 0; i < 6; ++i) {
        // The places are computed, not random, so a picture looks the same on each request. For
        // the cover, shot is 0 and the first seed is 37: cx is 3589 % 960 = 709, cy is 2257 % 540
        // = 97 and the radius is 40 + 481 % 120 = 41. The opacity digit is appended to "0.0",
        // giving 0.04 to 0.08.
        const int seed = (shot + 1) * 37 + i * 53;
        svg << R"(<circle cx=")" << (seed * 97) % w << R"(" cy=")" << (seed * 61) % h << R"(" r=")" << 40 + (seed * 13) % 120
            << R"(" fill="#FFFFFF" fill-opacity="0.0)" << 4 + i % 5 << R"("/>)";
    }
    // Draws a dark wave across the lower part. T mirrors the control point of Q, so the right half
    // bends the opposite way to the left. Each further screenshot raises the control point by 20:
    // for shot 1 at height 720 it is 432 - 20 = 412.
    svg << R"(<path d="M0 )" << h * 3 / 4 << " Q " << w / 3 << ' ' << h * 3 / 5 - shot * 20 << ' ' << w / 2 << ' ' << h * 3 / 4 << " T " << w << ' '
        << h * 3 / 4 << " V " << h << " H 0 Z\" fill=\"#0D1421\" fill-opacity=\"0.55\"/>";
    svg << R"(<text x=")" << w / 2 << R"(" y=")" << h / 2 << R"(" font-family="Noto Sans CJK SC, sans-serif" font-size=")" << h / 8
        << R"(" font-weight="700" fill="#FFFFFF" text-anchor="middle">)" << title << "</text>";
    if (kind == "shot") {
        svg << R"(<text x=")" << w / 2 << R"(" y=")" << h / 2 + h / 10 << R"(" font-family="Noto Sans CJK SC, sans-serif" font-size=")" << h / 20
            << R"(" fill="#FFFFFF" fill-opacity="0.8" text-anchor="middle">游戏截图 )" << shot << "</text>";
    }
    svg << "</svg>";
    return svg.str();
}

std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file gives an empty string, which the caller can tell from a file that could not be
    // opened.
    text << in.rdbuf();
    return text.str();
}

} // namespace

void registerCatalogueRoutes(httplib::Server &server, ServerContext &ctx)
{
    server.Get("/api/v1/games", [&ctx](const httplib::Request &, httplib::Response &res) {
        auto lock = ctx.db.lock();
        auto st = ctx.db.prepare(std::string("SELECT ") + gameColumns + " FROM games WHERE status = 'active' ORDER BY id");
        sendGameList(ctx, res, st);
    });

    server.Get(R"(/api/v1/games/category/([^/]+))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        auto lock = ctx.db.lock();
        // The Chinese spellings of the legend category count as that category.
        auto st = ctx.db.prepare(std::string("SELECT ") + gameColumns
            + " FROM games WHERE status = 'active' AND (lower(category) = lower(?1) OR (lower(?1) = 'legend' AND category IN "
              "('传奇', '传奇游戏'))) ORDER BY id");
        // One bind fills every ?1. SQLite's lower folds ASCII letters only, so Chinese names match
        // exactly. Asking for legend also finds both Chinese spellings, but asking for 传奇 finds
        // that spelling alone.
        st.bind(1, std::string(req.matches[1]));
        sendGameList(ctx, res, st);
    });

    server.Get("/api/v1/games/search", [&ctx](const httplib::Request &req, httplib::Response &res) {
        if (!req.has_param("q")) {
            sendError(res, 400, "缺少搜索关键词", "请提供参数 q", "BAD_REQUEST");
            return;
        }
        auto lock = ctx.db.lock();
        auto st = ctx.db.prepare(std::string("SELECT ") + gameColumns
            + " FROM games WHERE status = 'active' AND (instr(lower(name), lower(?1)) OR instr(lower(description), lower(?1)) "
              "OR instr(lower(developer), lower(?1)) OR EXISTS (SELECT 1 FROM json_each(games.tags) WHERE "
              "instr(lower(json_each.value), lower(?1)))) ORDER BY id");
        // instr takes the text literally, so % and _ are not wildcards as they would be with LIKE.
        // EXISTS over the tags keeps a game with several matching tags from appearing more than
        // once.
        st.bind(1, req.get_param_value("q"));
        sendGameList(ctx, res, st);
    });

    server.Get(R"(/api/v1/games/(\d+))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        auto lock = ctx.db.lock();
        const auto id = parseId(req.matches[1]);
        // Unlike the lists, this has no status filter, so a game that is not active can still be
        // opened by id; its status is part of the answer.
        auto st = ctx.db.prepare(std::string("SELECT ") + gameColumns + " FROM games WHERE id = ?");
        st.bind(1, id.value_or(-1));
        if (!id || !st.step()) {
            sendError(res, 404, "游戏不存在", "未找到该游戏", "GAME_NOT_FOUND");
            return;
        }
        Value body;
        body.set("success", true).set("data", gameFromRow(ctx, st));
        sendJson(res, 200, body);
    });

    server.Post(R"(/api/v1/games/(\d+)/download)", [&ctx](const httplib::Request &req, httplib::Response &res) {
        handleGameAccess(ctx, req, res, false);
    });
    server.Post(R"(/api/v1/games/(\d+)/play)", [&ctx](const httplib::Request &req, httplib::Response &res) {
        handleGameAccess(ctx, req, res, true);
    });

    server.Get(R"(/images/games/(\d+)/(cover|icon|shot-(\d+))\.svg)", [&ctx](const httplib::Request &req, httplib::Response &res) {
        std::string name;
        std::string category;
        {
            // The lock covers only the query. Name and category are copied out, so the drawing
            // does not hold up other requests.
            auto lock = ctx.db.lock();
            auto st = ctx.db.prepare("SELECT name, category FROM games WHERE id = ?");
            st.bind(1, parseId(req.matches[1]).value_or(-1));
            if (!st.step()) {
                res.status = 404;
                return;
            }
            name = st.text(0);
            category = st.text(1);
        }
        const std::string kind = std::string(req.matches[2]).substr(0, 4) == "shot" ? "shot" : std::string(req.matches[2]);
        // The remainder keeps the number between 0 and 99, so shot-103 is drawn as 3 and the
        // products in gameSvg stay small. Group 3 is empty for cover and icon and is not read for
        // them.
        const int shot = kind == "shot" ? int(parseId(req.matches[3]).value_or(1) % 100) : 0;
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(gameSvg(name, category, kind, shot), "image/svg+xml");
    });

    // The browser games; the pattern admits no path separators, so nothing outside play/ is read.
    server.Get(R"(/play/([a-z0-9-]+)\.html)", [&ctx](const httplib::Request &req, httplib::Response &res) {
        // Read from disk on each request and without the database lock, so a changed page shows
        // without a restart.
        const auto page = readFile(ctx.options.dataDir + "/play/" + std::string(req.matches[1]) + ".html");
        if (!page) {
            res.status = 404;
            return;
        }
        res.set_content(*page, "text/html; charset=utf-8");
    });

    server.Get("/", [&ctx](const httplib::Request &, httplib::Response &res) {
        res.set_content(
            "<!doctype html><meta charset=\"utf-8\"><title>Lumora本地服务</title><h1>Lumora本地服务</h1><p>API: <code>" + ctx.origin + "/api/v1</code></p>",
            "text/html; charset=utf-8");
    });
}
