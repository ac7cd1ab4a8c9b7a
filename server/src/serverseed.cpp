/*
 * Fills empty database tables with games and users read from JSON files, as one transaction.
 * seedDatabase takes the database lock, counts the rows of each table and runs the matching
 * seeding function only at zero. Both of those read their file through readJsonFile and insert row
 * by row. They report bad input by throwing, which makes seedDatabase roll back all inserts and
 * pass the exception on. Times are in milliseconds and are worked out from ctx.nowMs().
 */
#include "servercontext.h"
#include "servercrypto.h"
#include "serveridentity.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

using serverjson::Value;

namespace
{

// Gives back only arrays, so callers can loop over array() without a check of their own. A file
// that can't be opened, fails to parse or holds another JSON type throws.
Value readJsonFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto value = serverjson::parse(text.str());
    if (!value || !value->isArray()) {
        throw std::runtime_error(path + " is not a JSON array");
    }
    return *value;
}

// A missing key reads as null, so absent dates, non-string values and text that parseIsoTime
// rejects all end in the fallback.
std::int64_t dateOr(const Value &v, std::int64_t fallback)
{
    if (v.isString()) {
        if (const auto ms = serverhttp::parseIsoTime(v.toString())) {
            return *ms;
        }
    }
    return fallback;
}

void seedGames(ServerContext &ctx, const std::string &path)
{
    const Value games = readJsonFile(path);
    const std::int64_t now = ctx.nowMs();
    // One statement serves all games: each pass binds all 23 values, runs it and resets it for the
    // next game.
    auto st = ctx.db.prepare(
        "INSERT INTO games (id, name, description, category, image_url, icon_url, screenshots, rating, downloads, size, version, developer, "
        "release_date, is_featured, tags, package_name, download_url, download_urls, status, created_at, updated_at, is_online_game, online_game_url) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Value &g : games.array()) {
        // Only these two fields are mandatory. A missing number or flag elsewhere falls back, for
        // example downloads to 0 and isFeatured to false.
        if (!g["id"].isInteger() || !g["name"].isString()) {
            throw std::runtime_error(path + ": every game needs an integer id and a name");
        }
        // Each date falls back to the one before it. A game with only a releaseDate gets that time
        // as created_at and updated_at too; one with no dates gets now for all three.
        const std::int64_t released = dateOr(g["releaseDate"], now);
        const std::int64_t created = dateOr(g["createdAt"], released);
        // Stays without a value unless the file has an object here, so a missing map differs from
        // an empty one, which is stored as JSON text.
        std::optional<std::string> downloadUrls;
        if (g["downloadUrls"].isObject()) {
            downloadUrls = g["downloadUrls"].dump();
        }
        std::optional<std::string> onlineUrl;
        if (g["onlineGameUrl"].isString()) {
            onlineUrl = g["onlineGameUrl"].toString();
        }
        // The positions follow the column list of the INSERT above, so a new column needs its
        // number here and a further placeholder there. Screenshots and tags are stored as JSON
        // text.
        st.bind(1, g["id"].toInt())
            .bind(2, g["name"].toString())
            .bind(3, g["description"].toString())
            .bind(4, g["category"].toString())
            .bind(5, g["imageUrl"].toString())
            .bind(6, g["iconUrl"].toString())
            .bind(7, Value(g["screenshots"].array()).dump())
            .bind(8, g["rating"].toDouble())
            .bind(9, g["downloads"].toInt())
            .bind(10, g["size"].toString())
            .bind(11, g["version"].toString())
            .bind(12, g["developer"].toString())
            .bind(13, released)
            .bind(14, g["isFeatured"].toBool() ? 1 : 0)
            .bind(15, Value(g["tags"].array()).dump())
            .bind(16, g["packageName"].toString())
            .bind(17, g["downloadUrl"].toString())
            .bind(18, downloadUrls)
            .bind(19, g["status"].isString() ? g["status"].toString() : std::string("active"))
            .bind(20, created)
            .bind(21, dateOr(g["updatedAt"], created))
            .bind(22, g["isOnlineGame"].toBool() ? 1 : 0)
            .bind(23, onlineUrl);
        st.run();
        st.reset();
    }
}

} // namespace

namespace
{

// Test accounts: the identity numbers in the file are made-up test numbers, and even they are
// kept only in masked form, as for every real account.
void seedUsers(ServerContext &ctx, const std::string &path)
{
    const Value users = readJsonFile(path);
    const std::int64_t now = ctx.nowMs();
    constexpr std::int64_t day = 24LL * 3600 * 1000;
    for (const Value &u : users.array()) {
        const std::string phone = u["phone"].toString();
        if (phone.empty()) {
            throw std::runtime_error(path + ": every user needs a phone");
        }
        // These four are filled together from the identity number. A user without one keeps them
        // empty, even if the file gives a realName.
        std::optional<std::string> birthday;
        std::optional<std::int64_t> verifiedAt;
        std::string realName;
        std::string idNumber;
        if (u["idNumber"].isString()) {
            serveridentity::Date today;
            ctx.today(today.year, today.month, today.day);
            // The birth date comes from the full number, before masking. A number that gives no
            // date stops the whole seed.
            const auto birth = serveridentity::birthDate(u["idNumber"].toString(), today);
            if (!birth) {
                throw std::runtime_error(path + ": invalid identity number for " + phone);
            }
            char buf[48];
            // Zero padding gives a fixed-width date: year 1990, month 3, day 7 becomes 1990-03-07.
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", birth->year, birth->month, birth->day);
            birthday = buf;
            verifiedAt = now - 30 * day;
            realName = serveridentity::maskName(u["realName"].toString());
            idNumber = serveridentity::maskIdNumber(u["idNumber"].toString());
        }
        const bool vip = u["isVip"].toBool();
        std::optional<std::int64_t> vipExpiry;
        std::optional<std::int64_t> vipStarted;
        // A VIP started 90 days ago. The expiry is set only for an integer vipDays: 10 gives now
        // plus 864,000,000 ms. Without it the VIP has no expiry value, and a non-VIP has neither
        // time.
        if (vip) {
            vipStarted = now - 90 * day;
            if (u["vipDays"].isInteger()) {
                vipExpiry = now + u["vipDays"].toInt() * day;
            }
        }
        ctx.db
            .prepare("INSERT INTO users (phone, username, email, nickname, bio, gender, real_name, id_number, birthday, is_vip, vip_level, vip_expiry, "
                     "vip_started, vip_type, vip_note, lumora_coins, points, created_at, updated_at, real_name_verified_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, phone)
            .bind(2, u["username"].isString() ? u["username"].toString() : "user" + phone.substr(phone.size() - 4))
            .bind(3, u["email"].toString())
            .bind(4, u["nickname"].toString())
            .bind(5, u["bio"].toString())
            .bind(6, u["gender"].toString())
            .bind(7, realName)
            .bind(8, idNumber)
            .bind(9, birthday)
            .bind(10, vip ? 1 : 0)
            .bind(11, u["vipLevel"].toInt())
            .bind(12, vipExpiry)
            .bind(13, vipStarted)
            .bind(14, u["vipType"].toString())
            .bind(15, u["vipNote"].toString())
            .bind(16, u["lumoraCoins"].toInt())
            .bind(17, u["points"].toInt())
            .bind(18, now - 180 * day)
            .bind(19, now - day)
            .bind(20, verifiedAt)
            .run();
        // Read before the invitation inserts below, which add rows of their own; every invitation
        // of this user needs this id.
        const std::int64_t userId = ctx.db.lastInsertId();
        const Value &inv = u["invitations"];
        const std::int64_t completed = inv["completed"].toInt();
        const std::int64_t total = completed + inv["pending"].toInt();
        // The first `completed` rows are done and the rest pending. With 2 completed and 1
        // pending, row 0 was created 40 days ago and completed 30 days ago by 139****1000, row 1
        // at 39 and 29 days by 139****2111, and row 2 was created 38 days ago with no completion
        // and 0 VIP days. A user without invitations gives a total of 0 and no rows.
        for (std::int64_t i = 0; i < total; ++i) {
            const bool done = i < completed;
            ctx.db.prepare("INSERT INTO invitations (inviter_id, code, created_at, completed_at, invitee_phone, vip_days) VALUES (?, ?, ?, ?, ?, ?)")
                .bind(1, userId)
                .bind(2, servercrypto::randomCode(8))
                .bind(3, now - (40 - i) * day)
                .bind(4, done ? std::optional<std::int64_t>(now - (30 - i) * day) : std::nullopt)
                .bind(5, done ? "139****" + std::to_string(1000 + i * 1111) : std::string())
                .bind(6, done ? 365 : 0)
                .run();
        }
    }
}

// Meant for COUNT queries, which give exactly one row, so a single step is enough.
std::int64_t count(ServerContext &ctx, const char *sql)
{
    auto st = ctx.db.prepare(sql);
    st.step();
    return st.integer(0);
}

} // namespace

void seedDatabase(ServerContext &ctx)
{
    // Held until the function returns, so it covers the counts, the inserts and the commit or
    // rollback.
    auto lock = ctx.db.lock();
    ctx.db.execScript("BEGIN");
    try {
        // A database file that already holds data keeps it: the seed only fills empty tables.
        if (count(ctx, "SELECT COUNT(*) FROM games") == 0) {
            // The games file can be replaced through the options, while the users file is taken
            // from the data directory.
            seedGames(ctx, ctx.options.gamesFile.empty() ? ctx.options.dataDir + "/games.json" : ctx.options.gamesFile);
        }
        if (count(ctx, "SELECT COUNT(*) FROM users") == 0) {
            seedUsers(ctx, ctx.options.dataDir + "/users.json");
        }
        ctx.db.execScript("COMMIT");
    } catch (...) {
        // Also undoes games already inserted when the users file fails, so the games table is
        // empty again and a later call can seed it.
        ctx.db.execScript("ROLLBACK");
        throw;
    }
}
