// The local service's own rules: sign-in codes, tokens, the identity check, the download gate,
// deletion and recovery, avatars, bad input, the generated files and HTTPS.
#include "localservice.h"
#include "servercrypto.h"
#include "serveridentity.h"
#include "serverjson.h"
#include "testcertificates.h"
#include "testenv.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using serverjson::Value;
using namespace std::chrono_literals;

namespace
{

// The final 9 is the check character that the first seventeen digits call for; other tests put 8
// or X in its place and expect a refusal.
constexpr auto adultId = "110105199003071239"; // born 1990-03-07

// Builds six fixed digits, the date, 123 and the matching check character. The date isn't checked
// here, so 30 February still gets a correct check character and a refusal can only come from the
// date rule.
std::string idNumberBornOn(int year, int month, int day)
{
    // Seventeen characters and the closing zero fill the buffer exactly: 6 + 4 + 2 + 2 + 3. The
    // year must have four digits, the month and day at most two.
    char first17[18];
    std::snprintf(first17, sizeof first17, "110105%04d%02d%02d123", year, month, day);
    return std::string(first17) + *serveridentity::checkCharacter(first17);
}

// One service on a free port with its own database file, a clock the test moves, and the
// console captured.
class Fixture
{
public:
    // The path, clock and console set here replace whatever the caller put in those three options;
    // the rest is passed on as given.
    explicit Fixture(LocalService::Options options = {})
    {
        options.databasePath = m_dir.filePath(QStringLiteral("service.db")).toStdString();
        // Real time keeps running underneath the offset, so tests near a limit leave a margin of a
        // second or more instead of aiming at the exact moment.
        options.clock = [this] {
            return std::chrono::system_clock::now() + std::chrono::milliseconds(m_offsetMs.load());
        };
        options.console = [this](const std::string &line) {
            const std::lock_guard lock(m_mutex);
            m_console.push_back(line);
        };
        service = std::make_unique<LocalService>(options);
        // Without a port there is no client, and post() and get() dereference it unchecked.
        if (service->start() > 0) {
            client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        }
    }

    // Moves add up: advancing 59 s and then 5 min 2 s puts the service 361 s ahead of where it
    // began.
    void advance(std::chrono::milliseconds by) { m_offsetMs += by.count(); }
    [[nodiscard]] std::string dbPath() const { return m_dir.filePath(QStringLiteral("service.db")).toStdString(); }
    // Hands out a copy made under the lock, so a caller can loop over the lines while the service
    // goes on writing.
    [[nodiscard]] std::vector<std::string> console() const
    {
        const std::lock_guard lock(m_mutex);
        return m_console;
    }

    httplib::Result post(const std::string &path, const std::string &body, const std::string &token = {})
    {
        httplib::Headers headers;
        // An empty token leaves the header out altogether, which is how the tests ask as somebody
        // not signed in.
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        return client->Post(("/api/v1" + path).c_str(), headers, body, "application/json");
    }

    // Adds the API prefix to the path. Pages, uploads and generated files live outside that
    // prefix, so tests fetch them through client directly.
    httplib::Result get(const std::string &path, const std::string &token = {})
    {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        return client->Get(("/api/v1" + path).c_str(), headers);
    }

    // The number is pasted into the JSON as it stands, so it must hold no quotes or backslashes;
    // malformed bodies go through post() instead.
    httplib::Result sendCode(const std::string &phone) { return post("/auth/send-code", R"({"phone":")" + phone + R"(","type":"login"})"); }
    httplib::Result login(const std::string &phone, const std::string &code)
    {
        return post("/auth/phone-login", R"({"phone":")" + phone + R"(","code":")" + code + R"("})");
    }

    // Signs a number in with a fresh code; gives the session token.
    std::string signIn(const std::string &phone)
    {
        advance(61s); // past the resend interval of an earlier code for the number
        auto sent = sendCode(phone);
        // Any failed step gives an empty string. Passed on as a token, that would mean a request
        // without one, and a 401.
        if (!sent || sent->status != 200) {
            return {};
        }
        // The code is taken from the service itself, as no message is really sent; it must be read
        // after sendCode, which creates it.
        auto res = login(phone, service->lastSmsCode(phone));
        return res && res->status == 200 ? json(res)["token"].toString() : std::string();
    }

    // No answer and an unreadable body both become a default Value, so the two look alike here;
    // tests that care check the result or its status first.
    static Value json(const httplib::Result &res) { return res ? serverjson::parse(res->body).value_or(Value()) : Value(); }

    std::unique_ptr<LocalService> service;
    std::unique_ptr<httplib::Client> client;

private:
    QTemporaryDir m_dir;
    // Atomic because the test adds to it while the service may be reading the clock on another
    // thread.
    std::atomic<std::int64_t> m_offsetMs { 0 };
    // Guards m_console; mutable so that the const console() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_console;
};

// Every text and blob cell of every table, joined: what a copy of the database would reveal.
std::string databaseDump(const std::string &path)
{
    sqlite3 *db = nullptr;
    // A second, read-only connection to the file the running service is using, so the dump can't
    // change what it inspects.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string out;
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The text SQLite returns is only valid until the next step, so each name is copied.
        // Collecting all names first also frees the statement variable for the loop below.
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    for (const auto &table : tables) {
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // SQLite converts numbers to text here, so they land in the dump as well. NULL
                // cells and zero-length blobs give a null pointer and are left out.
                if (const void *blob = sqlite3_column_blob(st, c)) {
                    out.append(static_cast<const char *>(blob), std::size_t(sqlite3_column_bytes(st, c)));
                    // The separator keeps the end of one cell and the start of the next from
                    // forming a match that no cell contains.
                    out += '\n';
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Compares a body with the service's byte pattern, in which the byte at position p is (p * 131 +
// 7) mod 256: 7, 138, 13 and so on. With from, a piece cut out of the middle can be checked. An
// empty body passes, so callers compare the size too.
bool isGenerated(const std::string &body, std::size_t from = 0)
{
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Without the cast, bytes above 127, such as the 138 at position 1, would compare as
        // negative where char is signed.
        if (static_cast<unsigned char>(body[i]) != (((from + i) * 131 + 7) & 0xFF)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs the private slots one by one, and once per row where a matching _data slot exists.
// Tests that need a service start their own, so accounts, codes and clock offsets don't carry over
// from one to the next.
class TestLocalService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogue()
    {
        TestEnv env;
        Fixture f;
        QVERIFY(f.client);
        const std::string origin = f.service->origin();

        const Value all = Fixture::json(f.get("/games"));
        QVERIFY(all["success"].toBool());
        QVERIFY(all["data"].array().size() >= 60);
        for (const Value &g : all["data"].array()) {
            // rfind with position 0 can only match at the very start, so this is a "starts with"
            // test; the slash keeps a longer port number from passing as the origin.
            QVERIFY2(g["imageUrl"].toString().rfind(origin + "/", 0) == 0, g["imageUrl"].toString().c_str());
            for (const auto &[platform, url] : g["downloadUrls"].object()) {
                // A platform may have no download, which shows as an empty address.
                QVERIFY(url.toString().empty() || url.toString().rfind(origin + "/", 0) == 0);
            }
        }

        // Category codes compare without letter case; a code nobody uses is an empty list, not an error.
        const Value rpg = Fixture::json(f.get("/games/category/rpg"));
        QVERIFY(std::any_of(rpg["data"].array().begin(), rpg["data"].array().end(), [](const Value &g) {
            return g["category"].toString() == "RPG";
        }));
        const Value none = Fixture::json(f.get("/games/category/nosuchcode"));
        QVERIFY(none["success"].toBool());
        QVERIFY(none["data"].isArray() && none["data"].array().empty());

        // Search looks into tags too, and a query is a value, never SQL.
        QVERIFY(!Fixture::json(f.get("/games/search?q=%E4%BB%99%E4%BE%A0"))["data"].array().empty()); // 仙侠, a tag
        // Decoded, the query reads ' OR 1=1 --. Pasted into the SQL text it could match every
        // game; bound as a value it matches none.
        QVERIFY(Fixture::json(f.get("/games/search?q=%27%20OR%201%3D1%20--"))["data"].array().empty());

        QCOMPARE(Fixture::json(f.get("/games/1"))["data"]["id"].toInt(), 1);
        QCOMPARE(f.get("/games/99999")->status, 404);
        // An id too big for a 64-bit integer must read as an unknown game, not wrap round to some
        // other id or end in a server error.
        QCOMPARE(f.get("/games/99999999999999999999999")->status, 404);
    }

    // Follows three codes for one number along the moved clock. Each step depends on the time and
    // the codes the earlier ones left behind, so the order matters.
    void codeRules()
    {
        TestEnv env;
        Fixture f;
        const std::string phone = "13512345678";
        QCOMPARE(f.sendCode(phone)->status, 200);
        const std::string first = f.service->lastSmsCode(phone);
        QCOMPARE(first.size(), std::size_t(6));
        // Fixes the exact wording of the console line, which carries the code in plain text.
        QCOMPARE(f.console().back(), "SMS code for " + phone + ": " + first);

        // One code per number per minute; the refusal says why.
        auto again = f.sendCode(phone);
        QCOMPARE(again->status, 429);
        QVERIFY(!Fixture::json(again)["error"].toString().empty());
        f.advance(59s);
        QCOMPARE(f.sendCode(phone)->status, 429);

        // Five minutes of validity.
        f.advance(5min + 2s);
        // The clock is now 361 s past the first code, beyond its 300 s of validity. The same jump
        // clears the one-minute limit for the next request.
        QCOMPARE(f.login(phone, first)->status, 401);

        QCOMPARE(f.sendCode(phone)->status, 200);
        const std::string second = f.service->lastSmsCode(phone);
        // 290 s is inside the five minutes, with ten seconds to spare for the real time the test
        // itself takes.
        f.advance(4min + 50s);
        auto ok = f.login(phone, second);
        QCOMPARE(ok->status, 200);
        QCOMPARE(Fixture::json(ok)["user"]["phone"].toString(), phone); // created on first sign-in
        // Single use.
        QCOMPARE(f.login(phone, second)->status, 401);

        // Guessing ends the code: after five wrong tries even the right one fails.
        f.advance(61s);
        QCOMPARE(f.sendCode(phone)->status, 200);
        const std::string third = f.service->lastSmsCode(phone);
        // Picks a code sure to be wrong, even if the service happened to draw 000000.
        const std::string wrong = third == "000000" ? "111111" : "000000";
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f.login(phone, wrong)->status, 401);
        }
        // A 401 for the right code shows that the tries were counted against the code; its age is
        // only seconds, so expiry can't be the cause.
        QCOMPARE(f.login(phone, third)->status, 401);

        // Eleven digits alone don't make a phone number; this one is refused as bad input, before
        // any question of how often it asks.
        QCOMPARE(f.sendCode("12345678901")->status, 400);
    }

    void tokensAreStoredHashed()
    {
        TestEnv env;
        Fixture f;
        const std::string token = f.signIn("13600001111");
        QCOMPARE(token.size(), std::size_t(64)); // 32 random bytes
        QCOMPARE(f.get("/auth/me", token)->status, 200);
        // One extra character must spoil the token, so a match on its beginning isn't enough.
        QCOMPARE(f.get("/auth/me", token + "0")->status, 401);
        QCOMPARE(f.get("/auth/me")->status, 401);

        const std::string dump = databaseDump(f.dbPath());
        QVERIFY(dump.find(token) == std::string::npos);
        // The hash has to be there. This also proves that the dump really reaches the stored
        // sessions, since an empty dump would pass the check above.
        QVERIFY(dump.find(servercrypto::sha256Hex(token)) != std::string::npos);

        // Sessions run out after 30 days.
        f.advance(std::chrono::hours(24 * 30) + 1s);
        QCOMPARE(f.get("/auth/me", token)->status, 401);
    }

    void checkDigit_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addRow("adult") << QString::fromLatin1(adultId) << true;
        // X stands for a check value of ten, which doesn't fit in one digit; the next row shows
        // that either letter case is taken.
        QTest::addRow("check character X") << QStringLiteral("11010519491231002X") << true;
        QTest::addRow("lower-case x") << QStringLiteral("11010519491231002x") << true;
        QTest::addRow("another check digit") << QStringLiteral("11010519900307123X") << false;
        // The seventeenth digit went from 3 to 4 while the check digit stayed 9, so the two no
        // longer agree.
        QTest::addRow("one digit changed") << QStringLiteral("110105199003071249") << false;
        QTest::addRow("17 characters") << QStringLiteral("11010519900307123") << false;
        QTest::addRow("letter inside") << QStringLiteral("1101051990A307123X") << false;
        // The helper supplies a correct check character, so this row and the other impossible
        // dates fail on the date alone.
        QTest::addRow("30 February") << QString::fromStdString(idNumberBornOn(2000, 2, 30)) << false;
        QTest::addRow("29 February leap year") << QString::fromStdString(idNumberBornOn(2000, 2, 29)) << true;
        QTest::addRow("month 13") << QString::fromStdString(idNumberBornOn(1990, 13, 1)) << false;
        QTest::addRow("born in the future") << QString::fromStdString(idNumberBornOn(2999, 1, 1)) << false;
    }

    void checkDigit()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        // A fixed day keeps the rows independent of when the test runs; the future birth date is
        // judged against it.
        const serveridentity::Date today { 2025, 6, 1 };
        // birthDate both validates the number and yields the date; an empty result is the refusal.
        QCOMPARE(serveridentity::birthDate(number.toStdString(), today).has_value(), valid);
    }

    // Walks through the gate in its order: no session gives 401, an unverified account 403, a
    // verified minor another 403, and only a verified adult gets an address. Download and online
    // play must answer alike at each step.
    void downloadAndPlayGate()
    {
        TestEnv env;
        Fixture f;
        const char *download = "/games/1/download";
        const char *play = "/games/6/play"; // an online game

        // Asked the way the program asks: an empty POST body through Qt's network stack.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QString::fromStdString(f.service->apiBase()) + QStringLiteral("/games/1/download")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = nam.post(request, QByteArray());
        QEventLoop loop;
        // The reply only makes progress while an event loop runs, so connecting after post() but
        // before exec() can't miss the signal.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        QCOMPARE(serverjson::parse(reply->readAll().toStdString()).value_or(Value())["code"].toString(), "LOGIN_REQUIRED");
        reply->deleteLater();

        const std::string token = f.signIn("13700002222");
        for (const char *path : { download, play }) {
            auto refused = f.post(path, "", token);
            QCOMPARE(refused->status, 403);
            QCOMPARE(Fixture::json(refused)["code"].toString(), "REAL_NAME_REQUIRED");
            // The message names real-name verification here and must not do so in the age refusal
            // below, so the two cases differ in text as well as in code.
            QVERIFY(Fixture::json(refused)["message"].toString().find("实名认证") != std::string::npos);
        }

        // 17 years and 364 days old is still a minor; the day of the 18th birthday is not.
        int y = 0, m = 0, d = 0;
        {
            const std::time_t t = std::time(nullptr);
            std::tm local {};
            localtime_r(&t, &local);
            // tm counts years from 1900 and months from 0; y, m and d hold the ordinary calendar
            // values in local time.
            y = local.tm_year + 1900;
            m = local.tm_mon + 1;
            d = local.tm_mday;
        }
        const auto tomorrow18 = [&] {
            std::tm t {};
            t.tm_year = y - 18 - 1900;
            t.tm_mon = m - 1;
            // The day may run past the end of the month. mktime carries it over: from 31 January,
            // day 32 becomes 1 February.
            t.tm_mday = d + 1;
            // Noon keeps a change to or from summer time from tipping the result into a
            // neighbouring day.
            t.tm_hour = 12;
            std::mktime(&t);
            return idNumberBornOn(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        }();
        auto verified = f.post("/realname/verify", R"({"realName":"王小明","idNumber":")" + tomorrow18 + R"("})", token);
        QCOMPARE(verified->status, 200);
        // Verification itself succeeds for a minor; the account is verified but not adult, which
        // moves the refusal from REAL_NAME_REQUIRED to AGE_RESTRICTION.
        QCOMPARE(Fixture::json(verified)["user"]["isAdult"].toBool(), false);
        for (const char *path : { download, play }) {
            auto refused = f.post(path, "", token);
            QCOMPARE(refused->status, 403);
            QCOMPARE(Fixture::json(refused)["code"].toString(), "AGE_RESTRICTION");
            QVERIFY(Fixture::json(refused)["message"].toString().find("实名认证") == std::string::npos);
        }

        // A second account, as the first is now verified as a minor.
        const std::string adult = f.signIn("13700003333");
        // Born on today's date eighteen years ago, so the birthday itself already counts as adult.
        QCOMPARE(f.post("/realname/verify", R"({"realName":"李四","idNumber":")" + idNumberBornOn(y - 18, m, d) + R"("})", adult)->status, 200);
        auto granted = f.post(download, "", adult);
        QCOMPARE(granted->status, 200);
        QVERIFY(Fixture::json(granted)["downloadUrl"].toString().rfind(f.service->origin() + "/files/installers/", 0) == 0);
        auto playing = f.post(play, "", adult);
        QCOMPARE(playing->status, 200);
        const std::string gameUrl = Fixture::json(playing)["onlineGameUrl"].toString();
        QVERIFY(gameUrl.rfind(f.service->origin() + "/play/", 0) == 0);
        // The client is already bound to the host and port, so only the path behind the origin is
        // passed.
        auto page = f.client->Get(gameUrl.substr(f.service->origin().size()).c_str());
        QCOMPARE(page->status, 200);
        QVERIFY(page->body.find("<canvas") != std::string::npos || page->body.find("id=\"board\"") != std::string::npos);
    }

    void realNameKeepsOnlyMaskedForms()
    {
        TestEnv env;
        Fixture f;
        const std::string token = f.signIn("13800009999");
        // The last digit is 8 where the first seventeen call for 9.
        auto badDigit = f.post("/realname/verify", R"({"realName":"张三丰","idNumber":"110105199003071238"})", token);
        QCOMPARE(badDigit->status, 400);
        QVERIFY(!Fixture::json(badDigit)["error"].toString().empty());
        // The right digits sent as a JSON number instead of a string are bad input too.
        QCOMPARE(f.post("/realname/verify", R"({"realName":"张三丰","idNumber":110105199003071239})", token)->status, 400);
        QCOMPARE(f.post("/realname/verify", R"({"realName":"张三丰","idNumber":")" + std::string(adultId) + R"("})")->status, 401);

        // The blanks around the name must be dropped before masking: three characters become the
        // first one and two stars.
        auto ok = f.post("/realname/verify", R"({"realName":" 张三丰 ","idNumber":")" + std::string(adultId) + R"("})", token);
        QCOMPARE(ok->status, 200);
        const Value user = Fixture::json(f.get("/auth/me", token))["user"];
        QCOMPARE(user["realName"].toString(), "张**");
        // Three leading and four trailing characters stay, with eleven stars between them, so the
        // length is still 18.
        QCOMPARE(user["idNumber"].toString(), "110***********1239");
        QCOMPARE(user["birthday"].toString(), "1990-03-07T00:00:00.000");
        QVERIFY(user["isRealNameVerified"].toBool());
        QVERIFY(user["isAdult"].toBool());
        // Fixes the number of fields in the user object; adding or removing one means changing
        // this count as well.
        QCOMPARE(user.object().size(), std::size_t(32));

        const std::string dump = databaseDump(f.dbPath());
        // The masked form may be stored, but the full number must not appear in any cell.
        QVERIFY(dump.find(adultId) == std::string::npos);
        QVERIFY(dump.find("张三丰") == std::string::npos);
        for (const auto &line : f.console()) {
            QVERIFY(line.find(adultId) == std::string::npos);
        }
    }

    // Takes one account through deletion, refusal, recovery, a second deletion and final removal.
    // The clock moves forward between the steps, so their order can't be changed.
    void pendingDeletionAndRecovery()
    {
        TestEnv env;
        Fixture f;
        const std::string phone = "13900005555";
        const std::string token = f.signIn(phone);
        const std::int64_t id = Fixture::json(f.get("/auth/me", token))["user"]["id"].toInt();
        QCOMPARE(f.post("/users/me/delete", "", token)->status, 200);
        QCOMPARE(f.get("/auth/me", token)->status, 401); // every session ends

        f.advance(61s);
        QCOMPARE(f.sendCode(phone)->status, 200);
        const std::string code = f.service->lastSmsCode(phone);
        auto refused = f.login(phone, code);
        // The code is right, yet no session is opened; the refusal carries a recovery token
        // instead.
        QCOMPARE(refused->status, 401);
        QCOMPARE(Fixture::json(refused)["error"].toString(), "ACCOUNT_PENDING_DELETION");
        const std::string recovery = Fixture::json(refused)["recoveryToken"].toString();
        QCOMPARE(recovery.size(), std::size_t(64));

        // The recovery token opens the recovery and nothing else.
        QCOMPARE(f.get("/auth/me", recovery)->status, 401);
        QCOMPARE(f.post("/games/1/download", "", recovery)->status, 401);
        QCOMPARE(f.post("/users/me/recover", "", "not-a-token")->status, 401);
        // Like session tokens, the recovery token must not be readable in a copy of the database.
        QVERIFY(databaseDump(f.dbPath()).find(recovery) == std::string::npos);

        auto recovered = f.post("/users/me/recover", "", recovery);
        QCOMPARE(recovered->status, 200);
        QVERIFY(Fixture::json(recovered)["success"].toBool());
        QCOMPARE(f.post("/users/me/recover", "", recovery)->status, 401); // single use

        // The refused login did not use the code up.
        auto again = f.login(phone, code);
        QCOMPARE(again->status, 200);
        // The same id shows that the old account came back and no new one was made for the number.
        QCOMPARE(Fixture::json(again)["user"]["id"].toInt(), id);

        // A recovery token lasts ten minutes; after seven days the account is gone for good.
        const std::string second = Fixture::json(again)["token"].toString();
        QCOMPARE(f.post("/users/me/delete", "", second)->status, 200);
        f.advance(61s);
        f.sendCode(phone);
        const std::string late = Fixture::json(f.login(phone, f.service->lastSmsCode(phone)))["recoveryToken"].toString();
        // Only the recovery token runs out here; the account is still within its seven days.
        f.advance(10min + 1s);
        QCOMPARE(f.post("/users/me/recover", "", late)->status, 401);
        // Together with the steps above, the clock is now more than seven days past the second
        // deletion.
        f.advance(std::chrono::hours(24 * 7));
        const std::string fresh = f.signIn(phone);
        QVERIFY(!fresh.empty());
        // A different id means the number was signed up afresh, not restored.
        QVERIFY(Fixture::json(f.get("/auth/me", fresh))["user"]["id"].toInt() != id);
    }

    void avatarUpload_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end. It is 8 bytes of signature, 4 of chunk length and 4 of chunk name.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::addRow("png") << png << 200;
        QTest::addRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << 200;
        QTest::addRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << 200;
        QTest::addRow("gif") << QByteArray("GIF89a\x01\0\x01\0", 10) << 400;
        QTest::addRow("text named .jpg") << QByteArray("hello, not a picture") << 400;
        QTest::addRow("empty") << QByteArray() << 400;
        // Exactly 5 MB, 5242880 bytes with the header included, is still accepted; the next row is
        // one byte longer and is refused.
        QTest::addRow("png of 5 MB") << png + QByteArray(5 * 1024 * 1024 - png.size(), 'x') << 200;
        QTest::addRow("png over 5 MB") << png + QByteArray(5 * 1024 * 1024 - png.size() + 1, 'x') << 400;
        QTest::addRow("png over 8 MB") << png + QByteArray(9 * 1024 * 1024, 'x') << 400;
    }

    void avatarUpload()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        TestEnv env;
        Fixture f;
        const std::string token = f.signIn("13600007777");
        // Every row goes out as photo.jpg with type image/jpeg, so only the content can decide
        // between 200 and 400.
        const httplib::MultipartFormDataItems items { { "avatar", content.toStdString(), "photo.jpg", "image/jpeg" } };
        auto res = f.client->Put("/api/v1/users/me/avatar", httplib::Headers { { "Authorization", "Bearer " + token } }, items);
        // Even the largest upload must get a proper answer, not just a dropped connection.
        QVERIFY(res);
        QCOMPARE(res->status, status);
        const Value body = Fixture::json(res);
        const std::string avatar = Fixture::json(f.get("/auth/me", token))["user"]["avatar"].toString();
        if (status != 200) {
            QVERIFY(!body["error"].toString().empty());
            // A refused upload must leave the account without a picture.
            QVERIFY(avatar.empty());
            return;
        }
        QVERIFY(avatar.rfind("/uploads/avatars/", 0) == 0);
        // The stored path starts at the root, not under the API prefix, and the picture is served
        // without a token.
        auto picture = f.client->Get(avatar.c_str());
        QCOMPARE(picture->status, 200);
        QVERIFY(picture->body == content.toStdString());
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("not JSON") << QByteArray("{phone: 138");
        QTest::addRow("array") << QByteArray(R"(["13800138000"])");
        QTest::addRow("number for text") << QByteArray(R"({"phone":13800138000,"type":"login"})");
        // C3 opens a two-byte UTF-8 sequence, but 28 is an opening bracket and can't continue it.
        QTest::addRow("invalid UTF-8") << QByteArray("{\"phone\":\"\xC3\x28\"}");
        // A parser that recurses on every bracket could exhaust the stack here; the service has to
        // answer with an ordinary error.
        QTest::addRow("nested 10000 deep") << QByteArray(10000, '[') + QByteArray(10000, ']');
        QTest::addRow("9 MB") << QByteArray(R"({"phone":")") + QByteArray(9 * 1024 * 1024, '1') + QByteArray(R"("})");
    }

    void malformedRequests()
    {
        QFETCH(QByteArray, body);
        TestEnv env;
        Fixture f;
        auto res = f.post("/auth/send-code", body.toStdString());
        QVERIFY(res);
        QCOMPARE(res->status, 400);
        QVERIFY(!Fixture::json(res)["error"].toString().empty());
        // The service must still answer others after the bad request.
        QCOMPARE(f.get("/games")->status, 200);
    }

    void fileRoutes()
    {
        TestEnv env;
        Fixture f;
        // The size parameter sets how many bytes the service generates.
        auto installer = f.client->Get("/files/installers/star-war.exe?size=300000");
        QCOMPARE(installer->status, 200);
        QCOMPARE(installer->get_header_value("Content-Length"), "300000");
        QCOMPARE(installer->body.size(), std::size_t(300000));
        QVERIFY(isGenerated(installer->body));

        for (const int code : { 400, 403, 404, 500 }) {
            QCOMPARE(f.client->Get(("/files/status/" + std::to_string(code)).c_str())->status, code);
        }

        // /files/redirect/n answers n redirects in a row, then the body.
        std::string path = "/files/redirect/5?size=10";
        int hops = 0;
        for (;; ++hops) {
            // The client doesn't follow redirects unless told to, so each 302 comes back here and
            // can be counted.
            auto res = f.client->Get(path.c_str());
            if (res->status != 302) {
                QCOMPARE(res->status, 200);
                QCOMPARE(res->body.size(), std::size_t(10));
                break;
            }
            // Location holds a full address; the origin is cut off to get the path for the next
            // request.
            path = res->get_header_value("Location").substr(f.service->origin().size());
        }
        QCOMPARE(hops, 5);

        auto chunked = f.client->Get("/files/nolength?size=200000");
        QVERIFY(!chunked->has_header("Content-Length"));
        QCOMPARE(chunked->body.size(), std::size_t(200000));
        QVERIFY(isGenerated(chunked->body));

        // The cut route announces the whole length and stops early.
        std::string received;
        // The receiver collects bytes as they arrive, so those sent before the break can be
        // checked although the request as a whole fails.
        auto cut = f.client->Get("/files/cut?size=100000&after=30000", [&](const char *data, std::size_t n) {
            received.append(data, n);
            return true;
        });
        // 70000 of the announced bytes never come, which the client reports as an error and not as
        // a short success.
        QVERIFY(!cut);
        QCOMPARE(received.size(), std::size_t(30000));
        QVERIFY(isGenerated(received));

        // The stall sends its bytes and then nothing: the client's read time-out ends it.
        httplib::Client slow("127.0.0.1", f.service->port());
        // One second is enough for the bytes to arrive and keeps the wait for the time-out short.
        slow.set_read_timeout(1, 0);
        received.clear();
        auto stalled = slow.Get("/files/stall?size=100000&after=20000", [&](const char *data, std::size_t n) {
            received.append(data, n);
            return true;
        });
        QVERIFY(!stalled);
        QCOMPARE(received.size(), std::size_t(20000));
    }

    void manyClientsAtOnce()
    {
        TestEnv env;
        Fixture f;
        std::atomic<int> ok { 0 };
        std::vector<std::thread> clients;
        for (int i = 0; i < 200; ++i) {
            // The threads only count; a failed QCOMPARE merely returns from the function it stands
            // in, so the check waits until all have been joined.
            clients.emplace_back([&] {
                httplib::Client c("127.0.0.1", f.service->port());
                c.set_keep_alive(true);
                if (auto res = c.Get("/api/v1/games/category/action"); res && res->status == 200) {
                    ++ok;
                }
            });
        }
        for (auto &t : clients) {
            t.join();
        }
        QCOMPARE(ok.load(), 200);
    }

    void httpsRoundTrip()
    {
        TestEnv env;
        QTemporaryDir dir;
        const TestCertificates certs = makeTestCertificates(dir.path().toStdString());
        QVERIFY(!certs.caFile.empty());
        LocalService::Options options;
        options.certFile = certs.certFile;
        options.keyFile = certs.keyFile;
        // Built without Fixture, whose client speaks plain HTTP.
        LocalService service(options);
        QVERIFY(service.start() > 0);
        QVERIFY(service.apiBase().rfind("https://127.0.0.1:", 0) == 0);

        httplib::SSLClient trusting("127.0.0.1", service.port());
        trusting.set_ca_cert_path(certs.caFile.c_str());
        trusting.enable_server_certificate_verification(true);
        auto res = trusting.Get("/api/v1/games/1");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // The addresses inside the answers must follow the scheme the service was started with.
        QVERIFY(Fixture::json(res)["data"]["imageUrl"].toString().rfind("https://", 0) == 0);

        httplib::SSLClient stranger("127.0.0.1", service.port());
        stranger.enable_server_certificate_verification(true);
        // This client hasn't been given the test's own authority, so verification fails and there
        // is no answer at all.
        QVERIFY(!stranger.Get("/api/v1/games/1"));
    }
};

// QTEST_MAIN creates the application object that the network manager and event loop in
// downloadAndPlayGate need.
QTEST_MAIN(TestLocalService)
#include "tst_localservice.moc"
