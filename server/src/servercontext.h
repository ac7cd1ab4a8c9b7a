#pragma once

#include "localservice.h"
#include "serverdatabase.h"
#include "serverjson.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace httplib
{
class Server;
struct Request;
struct Response;
}

// What every group of routes shares: the settings, the database, the clock and the origin that
// server-relative URLs are completed with.
struct ServerContext
{
    explicit ServerContext(LocalService::Options opts);

    LocalService::Options options;
    ServerDatabase db;
    std::string origin; // "http://127.0.0.1:8080", set once the port is bound
    std::atomic<bool> stopping { false };
    // Installers: bumped by POST /files/revise, so that every installer changes its bytes and
    // its ETag (a file replaced on the server between a pause and a resume).
    std::atomic<std::uint64_t> installerRevision { 0 };
    // The last installer requests as "GET <path> range=<Range> if-range=<If-Range> -> <status> <bytes>".
    std::mutex fileLogMutex;
    std::deque<std::string> fileLog;

    [[nodiscard]] std::int64_t nowMs() const;
    // Today's local calendar date.
    void today(int &year, int &month, int &day) const;
    // Console lines (the SMS stand-in); never given a token or an identity number.
    void console(const std::string &line) const;
    // A path beginning with "/" gets the origin in front; anything else is returned unchanged.
    [[nodiscard]] std::string absolute(const std::string &url) const;
};

// Answer helpers.
namespace serverhttp
{

void sendJson(httplib::Response &res, int status, const serverjson::Value &body);
// {"success":false,"error":error[,"message":message][,"code":code]}
void sendError(httplib::Response &res, int status, const std::string &error, const std::string &message = {}, const std::string &code = {});
// The request body as a JSON object; on anything else answers 400 and gives none.
std::optional<serverjson::Value> readJsonObject(const httplib::Request &req, httplib::Response &res);
// The text after "Bearer " in the Authorization header, or none.
std::optional<std::string> bearerToken(const httplib::Request &req);

// ISO-8601 UTC text of a millisecond time ("2024-03-07T08:15:00.000Z").
std::string isoTime(std::int64_t ms);
// Milliseconds of an ISO date ("2024-03-07") or UTC date-time; none when it does not parse.
std::optional<std::int64_t> parseIsoTime(const std::string &text);

} // namespace serverhttp

// Sign-in state shared by the account and catalogue routes.
namespace serverauth
{

enum class TokenKind { Session, Recovery };

inline constexpr std::int64_t sessionLifetimeMs = 30LL * 24 * 3600 * 1000;
inline constexpr std::int64_t recoveryLifetimeMs = 10LL * 60 * 1000;
inline constexpr std::int64_t deletionGraceMs = 7LL * 24 * 3600 * 1000;

// Issues a random token of the kind; only its SHA-256 is stored. Caller holds the db lock.
std::string issueToken(ServerContext &ctx, std::int64_t userId, TokenKind kind);
// The user a bearer token of the kind belongs to (unexpired; accounts waiting for deletion have
// no sessions). Caller holds the db lock.
std::optional<std::int64_t> userForToken(ServerContext &ctx, const std::string &token, TokenKind kind);
// The full user record as the account endpoints send it. Caller holds the db lock.
serverjson::Value userJson(ServerContext &ctx, std::int64_t userId);
// Removes accounts whose deletion grace period has run out. Caller holds the db lock.
void purgeExpiredDeletions(ServerContext &ctx);

} // namespace serverauth

void createSchema(ServerContext &ctx);
void seedDatabase(ServerContext &ctx);
void registerCatalogueRoutes(httplib::Server &server, ServerContext &ctx);
void registerAccountRoutes(httplib::Server &server, ServerContext &ctx);
void registerFileRoutes(httplib::Server &server, ServerContext &ctx);
