/*
 * Holds what the route handlers share: a clock and URL helpers on the context, JSON replies and
 * header parsing, token storage, the user record sent to clients, and the table definitions. Times
 * are kept as milliseconds since the epoch, and nowMs is the source for token expiry, account
 * purging and age, so a substituted clock moves them together. The SQL in the token and user
 * functions needs createSchema to have run on the same database. Tokens go out as plain text but
 * are stored and looked up by their SHA-256, so issueToken and userForToken must hash in the same
 * way.
 */
#include "servercontext.h"

#include "servercrypto.h"
#include "serveridentity.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>

using serverjson::Value;

// The database path is read from the options member, since opts has already been moved from. This
// relies on options being declared before db in the struct, because members are initialised in
// declaration order.
ServerContext::ServerContext(LocalService::Options opts)
    : options(std::move(opts))
    , db(options.databasePath)
{
}

std::int64_t ServerContext::nowMs() const
{
    const auto now = options.clock ? options.clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

void ServerContext::today(int &year, int &month, int &day) const
{
    // Whole seconds are enough for a calendar date. localtime_r then applies the server's time
    // zone, so near midnight the result can differ from the UTC date that isoTime prints.
    const std::time_t t = std::time_t(nowMs() / 1000);
    std::tm local {};
    localtime_r(&t, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

void ServerContext::console(const std::string &line) const
{
    if (options.console) {
        options.console(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    // Flushed per line so that the text shows at once even when stdout is a pipe or a file, where
    // it would otherwise sit in the buffer.
    std::fflush(stdout);
}

std::string ServerContext::absolute(const std::string &url) const
{
    if (!url.empty() && url[0] == '/' && (url.size() < 2 || url[1] != '/')) {
        return origin + url;
    }
    return url;
}

namespace serverhttp
{

void sendJson(httplib::Response &res, int status, const Value &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Empty message and code are left out of the body altogether, so clients see a missing key and not
// an empty string.
void sendError(httplib::Response &res, int status, const std::string &error, const std::string &message, const std::string &code)
{
    Value body;
    body.set("success", false).set("error", error);
    if (!message.empty()) {
        body.set("message", message);
    }
    if (!code.empty()) {
        body.set("code", code);
    }
    sendJson(res, status, body);
}

// On failure the 400 reply is already written to res, so the caller only has to return. Valid JSON
// of another type, such as an array or a number, is refused too.
std::optional<Value> readJsonObject(const httplib::Request &req, httplib::Response &res)
{
    auto value = serverjson::parse(req.body);
    if (!value || !value->isObject()) {
        sendError(res, 400, "请求格式错误", "请求内容必须是JSON对象", "BAD_REQUEST");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> bearerToken(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The size test uses <= so that "Bearer " with nothing after it gives none, not an empty
    // token. An absent header reads as an empty string and fails the same test. The prefix match
    // is case-sensitive.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return header.substr(prefix.size());
}

std::string isoTime(std::int64_t ms)
{
    // Rounds down for times before 1970 as well, because plain division rounds toward zero and
    // would leave negative milliseconds. For -1 this gives second -1 and 999 ms, printed as
    // 1969-12-31T23:59:59.999Z.
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int millis = int(ms - std::int64_t(seconds) * 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char buf[96];
    std::snprintf(
        buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return buf;
}

std::optional<std::int64_t> parseIsoTime(const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The %c takes whichever single character separates date and time. Text after the seconds is
    // not read, so "2024-03-07T08:15:00.250Z" yields the same value as with ".000Z".
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &tail, &h, &mi, &s);
    // Three fields mean a bare date, seven a full date-time. Anything between is a time cut short:
    // "2024-03-07T08:15" fills six and is refused.
    if (n != 3 && n != 7) {
        return std::nullopt;
    }
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would apply the local zone. A bare date
    // therefore means midnight UTC.
    return std::int64_t(timegm(&tm)) * 1000;
}

} // namespace serverhttp

namespace serverauth
{

// The returned string is the only plain copy of the token. It cannot be recovered from the table,
// so the caller must hand it on.
std::string issueToken(ServerContext &ctx, std::int64_t userId, TokenKind kind)
{
    const std::string token = servercrypto::randomHex(32);
    // Read once, so that expires_at minus created_at is exactly the lifetime: 30 days for a
    // session, 10 minutes for a recovery token.
    const std::int64_t now = ctx.nowMs();
    ctx.db.prepare("INSERT INTO tokens (hash, user_id, kind, created_at, expires_at) VALUES (?, ?, ?, ?, ?)")
        .bind(1, servercrypto::sha256Hex(token))
        .bind(2, userId)
        .bind(3, kind == TokenKind::Session ? "session" : "recovery")
        .bind(4, now)
        .bind(5, now + (kind == TokenKind::Session ? sessionLifetimeMs : recoveryLifetimeMs))
        .run();
    return token;
}

std::optional<std::int64_t> userForToken(ServerContext &ctx, const std::string &token, TokenKind kind)
{
    // The kind is part of the match, so a recovery token cannot serve as a session or the reverse.
    // A token stops working at the very millisecond of expires_at, which agrees with the <= used
    // when expired rows are purged.
    auto st = ctx.db.prepare("SELECT user_id FROM tokens WHERE hash = ? AND kind = ? AND expires_at > ?");
    st.bind(1, servercrypto::sha256Hex(token)).bind(2, kind == TokenKind::Session ? "session" : "recovery").bind(3, ctx.nowMs());
    if (!st.step()) {
        return std::nullopt;
    }
    return st.integer(0);
}

void purgeExpiredDeletions(ServerContext &ctx)
{
    ctx.db.prepare("DELETE FROM users WHERE deletion_requested_at IS NOT NULL AND deletion_requested_at <= ?").bind(1, ctx.nowMs() - deletionGraceMs).run();
    ctx.db.prepare("DELETE FROM tokens WHERE expires_at <= ?").bind(1, ctx.nowMs()).run();
}

// Gives a default Value when no such user exists, so callers can tell that case from a record.
Value userJson(ServerContext &ctx, std::int64_t userId)
{
    // The column numbers below are positions in this list, counted from 0. Adding or moving a
    // column means renumbering every later read, including 9 for birthday and 29 for the
    // verification time.
    auto st = ctx.db.prepare(
        "SELECT id, username, phone, email, avatar, nickname, real_name, id_number, gender, birthday, bio, role, is_active, is_banned, banned_at, "
        "ban_reason, is_vip, vip_level, vip_expiry, vip_started, vip_type, vip_note, lumora_coins, points, last_login, login_count, last_ip, "
        "created_at, updated_at, real_name_verified_at FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.step()) {
        return Value();
    }
    // Nullable times stay empty in the reply; without the null check SQLite would read them as 0
    // and the client would see 1970.
    auto time = [&](int column) {
        return st.isNull(column) ? Value() : Value(serverhttp::isoTime(st.integer(column)));
    };
    Value birthday;
    bool adult = false;
    if (const auto b = st.optionalText(9)) {
        serveridentity::Date birth;
        // Text that does not begin with a full date leaves birthday empty and adult false.
        if (std::sscanf(b->c_str(), "%4d-%2d-%2d", &birth.year, &birth.month, &birth.day) == 3) {
            // A calendar date without a zone, so the client reads the same day wherever it runs.
            birthday = *b + "T00:00:00.000";
            serveridentity::Date today;
            ctx.today(today.year, today.month, today.day);
            // The age is taken on the server's local date, so the flag turns true on the 18th
            // birthday there.
            adult = serveridentity::ageOn(birth, today) >= 18;
        }
    }
    const bool verified = !st.isNull(29);
    Value u;
    u.set("id", st.integer(0))
        .set("username", st.text(1))
        .set("phone", st.text(2))
        .set("email", st.text(3))
        .set("avatar", st.text(4))
        .set("nickname", st.text(5))
        .set("realName", st.text(6))
        .set("idNumber", st.text(7))
        .set("gender", st.text(8))
        .set("birthday", birthday)
        .set("bio", st.text(10))
        .set("role", st.text(11))
        .set("isActive", st.integer(12) != 0)
        .set("isBanned", st.integer(13) != 0)
        .set("bannedAt", time(14))
        .set("banReason", st.text(15))
        .set("isVip", st.integer(16) != 0)
        .set("vipLevel", st.integer(17))
        .set("vipExpiry", time(18))
        .set("vipStarted", time(19))
        .set("vipType", st.text(20))
        .set("vipNote", st.text(21))
        .set("lumoraCoins", st.integer(22))
        .set("points", st.integer(23))
        .set("lastLogin", time(24))
        .set("loginCount", st.integer(25))
        .set("lastIp", st.text(26))
        .set("createdAt", time(27))
        .set("updatedAt", time(28))
        .set("isRealNameVerified", verified)
        .set("realNameVerifiedAt", time(29))
        .set("isAdult", verified && adult);
    return u;
}

} // namespace serverauth

// Can be run on every start, since IF NOT EXISTS leaves present tables and their rows alone. For
// the same reason, a column added here does not reach a database that already has the table.
// AUTOINCREMENT on users keeps the id of a deleted account from being given to a new one.
void createSchema(ServerContext &ctx)
{
    ctx.db.execScript(R"sql(
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    category TEXT NOT NULL DEFAULT '',
    image_url TEXT NOT NULL DEFAULT '',
    icon_url TEXT NOT NULL DEFAULT '',
    screenshots TEXT NOT NULL DEFAULT '[]',
    rating REAL NOT NULL DEFAULT 0,
    downloads INTEGER NOT NULL DEFAULT 0,
    size TEXT NOT NULL DEFAULT '',
    version TEXT NOT NULL DEFAULT '',
    developer TEXT NOT NULL DEFAULT '',
    release_date INTEGER NOT NULL,
    is_featured INTEGER NOT NULL DEFAULT 0,
    tags TEXT NOT NULL DEFAULT '[]',
    package_name TEXT NOT NULL DEFAULT '',
    download_url TEXT NOT NULL DEFAULT '',
    download_urls TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    is_online_game INTEGER NOT NULL DEFAULT 0,
    online_game_url TEXT
);
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    phone TEXT NOT NULL UNIQUE,
    username TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT '',
    nickname TEXT NOT NULL DEFAULT '',
    real_name TEXT NOT NULL DEFAULT '',
    id_number TEXT NOT NULL DEFAULT '',
    gender TEXT NOT NULL DEFAULT '',
    birthday TEXT,
    bio TEXT NOT NULL DEFAULT '',
    role TEXT NOT NULL DEFAULT 'user',
    is_active INTEGER NOT NULL DEFAULT 1,
    is_banned INTEGER NOT NULL DEFAULT 0,
    banned_at INTEGER,
    ban_reason TEXT NOT NULL DEFAULT '',
    is_vip INTEGER NOT NULL DEFAULT 0,
    vip_level INTEGER NOT NULL DEFAULT 0,
    vip_expiry INTEGER,
    vip_started INTEGER,
    vip_type TEXT NOT NULL DEFAULT '',
    vip_note TEXT NOT NULL DEFAULT '',
    lumora_coins INTEGER NOT NULL DEFAULT 0,
    points INTEGER NOT NULL DEFAULT 0,
    last_login INTEGER,
    login_count INTEGER NOT NULL DEFAULT 0,
    last_ip TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    real_name_verified_at INTEGER,
    deletion_requested_at INTEGER
);
CREATE TABLE IF NOT EXISTS tokens (
    hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sms_codes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    phone TEXT NOT NULL,
    code TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at INTEGER,
    failed_attempts INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS sms_codes_by_phone ON sms_codes(phone, created_at);
CREATE TABLE IF NOT EXISTS avatars (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    mime TEXT NOT NULL,
    data BLOB NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS invitations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    inviter_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    code TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL,
    completed_at INTEGER,
    invitee_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    invitee_phone TEXT NOT NULL DEFAULT '',
    vip_days INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS feedback (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    name TEXT NOT NULL,
    email TEXT NOT NULL,
    subject TEXT NOT NULL,
    message TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql");
}
