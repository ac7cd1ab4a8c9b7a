/*
 * Handles sign-in by phone code, account deletion and recovery, avatars, real-name verification,
 * invitations, feedback and profile edits over HTTP. registerAccountRoutes binds the paths to
 * handlers, which share one ServerContext and hold its database lock from their first query until
 * they return. A handler that needs a user calls requireSession under that lock and returns at
 * once when it gives none, because the error answer is already written; requiredText follows the
 * same pattern. Sign-in takes two requests: sendCode stores a code, then phoneLogin checks it,
 * creates the account if needed and issues the session token.
 */
#include "servercontext.h"
#include "servercrypto.h"
#include "serveridentity.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>

using serverjson::Value;
using namespace serverhttp;

namespace
{

constexpr std::int64_t codeLifetimeMs = 5 * 60 * 1000;
// The wait between two codes for one number, measured from the newest stored row and not from a
// timer in memory.
constexpr std::int64_t codeIntervalMs = 60 * 1000;
// Wrong guesses are counted per code row, not per phone number, so a newly sent code has its own
// count.
constexpr int codeMaxAttempts = 5;
// A file of exactly this size, 5,242,880 bytes, is still accepted.
constexpr std::size_t avatarMaxBytes = 5 * 1024 * 1024;
constexpr std::int64_t inviteRewardDays = 365;
constexpr std::int64_t dayMs = 24LL * 3600 * 1000;

// Accepts 11 digits beginning with 13 to 19. The length is tested first, so the indexing never
// reads past a shorter text. Spaces or a country prefix are refused, not stripped.
bool isMobileNumber(const std::string &phone)
{
    if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') {
        return false;
    }
    return std::all_of(phone.begin(), phone.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// 13800001234 becomes 138****1234. Text of another length is replaced whole, so a value that
// cannot be split into head and tail shows none of its digits.
std::string maskPhone(const std::string &phone)
{
    return phone.size() == 11 ? phone.substr(0, 3) + "****" + phone.substr(7) : std::string("***");
}

// Strips ASCII spaces, tabs and line ends; a full-width space stays. With two spaces before "ab"
// and one after, first is 2 and last is 3, so substr(2, 2) gives "ab". Blank text returns early,
// because first would be npos and substr would throw.
std::string trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A text member, or none (with a 400 sent) when it is missing or of another type.
std::optional<std::string> requiredText(const Value &body, const char *key, httplib::Response &res, const std::string &missingText)
{
    const Value &v = body[key];
    if (v.isNull()) {
        sendError(res, 400, missingText, missingText, "BAD_REQUEST");
        return std::nullopt;
    }
    if (!v.isString()) {
        sendError(res, 400, "参数类型错误", std::string("参数 ") + key + " 必须是文本", "BAD_REQUEST");
        return std::nullopt;
    }
    // An empty string passes, since only null and other types are refused here; callers that need
    // content test it themselves.
    return v.toString();
}

// The signed-in user of the request, or none with a 401 sent. Caller holds the db lock.
std::optional<std::int64_t> requireSession(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const auto token = bearerToken(req);
    // Asks for the Session kind. The Recovery tokens that phoneLogin issues are looked up in
    // recoverAccount alone.
    const auto userId = token ? serverauth::userForToken(ctx, *token, serverauth::TokenKind::Session) : std::nullopt;
    if (!userId) {
        sendError(res, 401, "未登录或登录已过期", "请先登录", "LOGIN_REQUIRED");
    }
    return userId;
}

// Extends a membership that still runs, or starts one from now. With 10 days left, 365 more put
// the expiry 375 days away; a lapsed or new member gets 365 days from now. Bind positions count
// from 1 while column reads count from 0. The caller holds the db lock.
void grantVipDays(ServerContext &ctx, std::int64_t userId, std::int64_t days)
{
    const std::int64_t now = ctx.nowMs();
    auto st = ctx.db.prepare("SELECT is_vip, vip_expiry, vip_level FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.step()) {
        return;
    }
    const bool vip = st.integer(0) != 0;
    const auto expiry = st.optionalInteger(1);
    if (vip && !expiry) {
        return; // permanent membership: nothing to extend
    }
    // This flag steers both the base of the new expiry and the CASE in the SQL: a running
    // membership keeps its vip_started, a lapsed one restarts it at now. A higher vip_level and a
    // vip_type that is already set are left as they are.
    const bool active = vip && expiry && *expiry > now;
    ctx.db
        .prepare("UPDATE users SET is_vip = 1, vip_level = max(vip_level, 1), vip_expiry = ?, vip_started = CASE WHEN ? THEN vip_started ELSE ? END, "
                 "vip_type = CASE WHEN vip_type = '' THEN 'invite' ELSE vip_type END, updated_at = ? WHERE id = ?")
        .bind(1, (active ? *expiry : now) + days * dayMs)
        .bind(2, active ? 1 : 0)
        .bind(3, now)
        .bind(4, now)
        .bind(5, userId)
        .run();
}

// A new account that signs in with someone's invitation code completes that invitation; both
// sides get a year of VIP.
void completeInvitation(ServerContext &ctx, const std::string &code, std::int64_t inviteeId, const std::string &inviteePhone)
{
    // The completed_at test makes a code good for one invitee, and the inviter_id test keeps an
    // account from redeeming its own. An unknown or used code ends here without an error, so the
    // sign-in still succeeds, just without a reward.
    auto st = ctx.db.prepare("SELECT id, inviter_id FROM invitations WHERE code = ? AND completed_at IS NULL AND inviter_id != ?");
    st.bind(1, code).bind(2, inviteeId);
    if (!st.step()) {
        return;
    }
    const std::int64_t invitationId = st.integer(0);
    const std::int64_t inviterId = st.integer(1);
    // The days granted are stored in the row, so inviteStats can sum what was given even if the
    // reward constant changes later. The inviter sees invitee_phone in the invitation list, which
    // is why it is masked before it is stored.
    ctx.db.prepare("UPDATE invitations SET completed_at = ?, invitee_id = ?, invitee_phone = ?, vip_days = ? WHERE id = ?")
        .bind(1, ctx.nowMs())
        .bind(2, inviteeId)
        .bind(3, maskPhone(inviteePhone))
        .bind(4, inviteRewardDays)
        .bind(5, invitationId)
        .run();
    grantVipDays(ctx, inviterId, inviteRewardDays);
    grantVipDays(ctx, inviteeId, inviteRewardDays);
}

// Stores a new six-digit code for the number. The input is checked before the lock is taken, so a
// malformed request never waits for the database. The number needs no account yet, because
// phoneLogin creates one when the code comes back.
void sendCode(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body) {
        return;
    }
    const auto phone = requiredText(*body, "phone", res, "请输入手机号码");
    if (!phone) {
        return;
    }
    if (!(*body)["type"].isNull() && !(*body)["type"].isString()) {
        sendError(res, 400, "参数类型错误", "参数 type 必须是文本", "BAD_REQUEST");
        return;
    }
    if (!isMobileNumber(*phone)) {
        sendError(res, 400, "请输入正确的手机号码", "手机号码格式不正确", "INVALID_PHONE");
        return;
    }
    auto lock = ctx.db.lock();
    const std::int64_t now = ctx.nowMs();
    // The highest id is the newest code, used or not, so signing in does not shorten the wait for
    // the next one.
    auto last = ctx.db.prepare("SELECT created_at FROM sms_codes WHERE phone = ? ORDER BY id DESC LIMIT 1");
    last.bind(1, *phone);
    if (last.step() && now - last.integer(0) < codeIntervalMs) {
        // Rounds up to whole seconds: 15,500 ms after the last code, 44,500 ms remain, and (44,500
        // + 999) / 1000 shows 45. In the last millisecond it shows 1, never 0.
        const std::int64_t wait = (codeIntervalMs - (now - last.integer(0)) + 999) / 1000;
        sendError(res, 429, "验证码发送过于频繁，请" + std::to_string(wait) + "秒后再试", "请稍后再试", "TOO_MANY_REQUESTS");
        return;
    }
    const std::string code = servercrypto::randomDigits(6);
    // Older rows are not deleted; they stop counting because phoneLogin reads only the row with
    // the highest id. Both times come from the same now, so the lifetime is exact.
    ctx.db.prepare("INSERT INTO sms_codes (phone, code, created_at, expires_at) VALUES (?, ?, ?, ?)")
        .bind(1, *phone)
        .bind(2, code)
        .bind(3, now)
        .bind(4, now + codeLifetimeMs)
        .run();
    // This console stands in for the SMS gateway.
    ctx.console("SMS code for " + *phone + ": " + code);
    Value answer;
    answer.set("success", true).set("message", "验证码已发送");
    sendJson(res, 200, answer);
}

// Looks up the account only after the code has passed, so a wrong code gets the same answers
// whether or not the number has an account, is banned or awaits deletion. The refusals return
// early, and the code is spent only on the path that ends in a session.
void phoneLogin(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body) {
        return;
    }
    const auto phone = requiredText(*body, "phone", res, "请输入手机号码");
    if (!phone) {
        return;
    }
    const auto code = requiredText(*body, "code", res, "请输入验证码");
    if (!code) {
        return;
    }
    const Value &inviteCode = (*body)["inviteCode"];
    if (!inviteCode.isNull() && !inviteCode.isString()) {
        sendError(res, 400, "参数类型错误", "参数 inviteCode 必须是文本", "BAD_REQUEST");
        return;
    }
    if (!isMobileNumber(*phone)) {
        sendError(res, 400, "请输入正确的手机号码", "手机号码格式不正确", "INVALID_PHONE");
        return;
    }

    auto lock = ctx.db.lock();
    // Runs before the account lookup and under the same lock, so the lookup below sees the table
    // as the purge leaves it.
    serverauth::purgeExpiredDeletions(ctx);
    const std::int64_t now = ctx.nowMs();
    // Only the newest code of a number counts; an older one stops working once a new one is sent.
    auto st = ctx.db.prepare("SELECT id, code, expires_at, used_at, failed_attempts FROM sms_codes WHERE phone = ? ORDER BY id DESC LIMIT 1");
    st.bind(1, *phone);
    // Column 3 is used_at: a spent code gets the same answer as a number that never asked for one.
    if (!st.step() || !st.isNull(3)) {
        sendError(res, 401, "请先获取验证码", "验证码无效，请重新获取", "CODE_INVALID");
        return;
    }
    const std::int64_t codeId = st.integer(0);
    // The moment of expires_at is already too late; a code is good only while now is below it.
    if (st.integer(2) <= now) {
        sendError(res, 401, "验证码已过期，请重新获取", "验证码已过期", "CODE_EXPIRED");
        return;
    }
    // Tested before the comparison, so after five wrong guesses the sixth try fails even with the
    // right code, and the client has to request a new one.
    if (st.integer(4) >= codeMaxAttempts) {
        sendError(res, 401, "验证码错误次数过多，请重新获取", "验证码已失效", "CODE_INVALID");
        return;
    }
    if (st.text(1) != *code) {
        ctx.db.prepare("UPDATE sms_codes SET failed_attempts = failed_attempts + 1 WHERE id = ?").bind(1, codeId).run();
        sendError(res, 401, "验证码错误", "验证码错误，请重新输入", "CODE_INVALID");
        return;
    }

    auto user = ctx.db.prepare("SELECT id, deletion_requested_at, is_banned FROM users WHERE phone = ?");
    user.bind(1, *phone);
    std::int64_t userId = 0;
    if (user.step()) {
        userId = user.integer(0);
        // An account awaiting deletion gets a Recovery token in place of a session. This test
        // comes before the ban test, so an account in both states is answered as pending.
        if (!user.isNull(1)) {
            // The code stays valid: after the recovery the client signs in again with it.
            Value answer;
            answer.set("success", false)
                .set("error", "ACCOUNT_PENDING_DELETION")
                .set("message", "您的账号正在等待删除")
                .set("code", "ACCOUNT_PENDING_DELETION")
                .set("recoveryToken", serverauth::issueToken(ctx, userId, serverauth::TokenKind::Recovery))
                .set("deletionScheduledAt", isoTime(user.integer(1) + serverauth::deletionGraceMs));
            sendJson(res, 401, answer);
            return;
        }
        if (user.integer(2) != 0) {
            sendError(res, 403, "账号已被封禁", "账号已被封禁，请联系客服", "ACCOUNT_BANNED");
            return;
        }
    } else {
        // isMobileNumber has guaranteed 11 digits, so this is the last four: a number ending in
        // 1234 gives user1234 and 玩家1234.
        const std::string tail = phone->substr(7);
        ctx.db.prepare("INSERT INTO users (phone, username, nickname, lumora_coins, created_at, updated_at) VALUES (?, ?, ?, 100, ?, ?)")
            .bind(1, *phone)
            .bind(2, "user" + tail)
            .bind(3, "玩家" + tail)
            .bind(4, now)
            .bind(5, now)
            .run();
        // Must be read straight after the INSERT, because another insert would change the value.
        userId = ctx.db.lastInsertId();
        // Only a new account reaches this, so an existing user who signs in with an invitation
        // code gains nothing and the code stays open for someone else.
        if (inviteCode.isString()) {
            completeInvitation(ctx, inviteCode.toString(), userId, *phone);
        }
    }
    // The code is spent here, after the last possible refusal; a second sign-in with it fails on
    // the used_at test above.
    ctx.db.prepare("UPDATE sms_codes SET used_at = ? WHERE id = ?").bind(1, now).bind(2, codeId).run();
    ctx.db.prepare("UPDATE users SET last_login = ?, login_count = login_count + 1, last_ip = ?, updated_at = ? WHERE id = ?")
        .bind(1, now)
        .bind(2, req.remote_addr)
        .bind(3, now)
        .bind(4, userId)
        .run();
    // Built after the invitation and login updates, so the user object is read from the row in its
    // final state.
    Value answer;
    answer.set("success", true)
        .set("message", "登录成功")
        .set("token", serverauth::issueToken(ctx, userId, serverauth::TokenKind::Session))
        .set("user", serverauth::userJson(ctx, userId));
    sendJson(res, 200, answer);
}

// Clears deletion_requested_at, the column that makes phoneLogin hold an account back. No session
// is issued here, so the client has to sign in again afterwards.
void recoverAccount(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto token = bearerToken(req);
    std::optional<std::int64_t> userId;
    if (token) {
        // The Recovery kind is tried first, then Session. A session of an account in its normal
        // state passes this step and is answered with NOT_PENDING_DELETION below.
        userId = serverauth::userForToken(ctx, *token, serverauth::TokenKind::Recovery);
        if (!userId) {
            userId = serverauth::userForToken(ctx, *token, serverauth::TokenKind::Session);
        }
    }
    if (!userId) {
        sendError(res, 401, "未登录或恢复凭证已过期", "请重新登录", "LOGIN_REQUIRED");
        return;
    }
    auto st = ctx.db.prepare("SELECT deletion_requested_at FROM users WHERE id = ?");
    st.bind(1, *userId);
    if (!st.step() || st.isNull(0)) {
        sendError(res, 400, "账号未处于待删除状态", "账号状态正常，无需恢复", "NOT_PENDING_DELETION");
        return;
    }
    ctx.db.prepare("UPDATE users SET deletion_requested_at = NULL, updated_at = ? WHERE id = ?").bind(1, ctx.nowMs()).bind(2, *userId).run();
    // Each sign-in attempt during the wait may have issued another recovery token, so all of them
    // go together once the account is back. Session tokens are left alone.
    ctx.db.prepare("DELETE FROM tokens WHERE user_id = ? AND kind = 'recovery'").bind(1, *userId).run();
    Value answer;
    answer.set("success", true).set("message", "账号已恢复");
    sendJson(res, 200, answer);
}

// Only marks the account and signs it out; the user row and its data stay in place, which is what
// makes recovery possible.
void requestDeletion(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    const std::int64_t now = ctx.nowMs();
    // The time of the request is stored, not the deadline. This function and phoneLogin both add
    // deletionGraceMs to it, so they report the same date.
    ctx.db.prepare("UPDATE users SET deletion_requested_at = ?, updated_at = ? WHERE id = ?").bind(1, now).bind(2, now).bind(3, *userId).run();
    // Every device is signed out; only a recovery within the grace period brings the account back.
    ctx.db.prepare("DELETE FROM tokens WHERE user_id = ?").bind(1, *userId).run();
    Value answer;
    answer.set("success", true)
        .set("message", "账号注销申请已提交，7天内重新登录可恢复账号")
        .set("deletionScheduledAt", isoTime(now + serverauth::deletionGraceMs));
    sendJson(res, 200, answer);
}

// The picture type by its first bytes; the declared content type and file name are not trusted.
std::optional<std::pair<std::string, std::string>> imageType(const std::string &bytes)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) {
        return std::pair<std::string, std::string>("image/jpeg", "jpg");
    }
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        return std::pair<std::string, std::string>("image/png", "png");
    }
    // Bytes 4 to 7 are skipped because they hold the RIFF length, which differs from file to file.
    // The size test runs first, since compare throws when its start lies past the end of a short
    // upload.
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
        return std::pair<std::string, std::string>("image/webp", "webp");
    }
    return std::nullopt;
}

// Keeps the picture itself in the database and only a path in users.avatar; the /uploads/avatars
// route reads it back. Nothing is written until session, presence, size and content have all
// passed, so a refused upload leaves the old avatar in place.
void uploadAvatar(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    if (!req.is_multipart_form_data() || !req.has_file("avatar")) {
        sendError(res, 400, "请上传头像文件", "请求中没有名为 avatar 的文件", "BAD_REQUEST");
        return;
    }
    const httplib::MultipartFormData file = req.get_file_value("avatar");
    if (file.content.size() > avatarMaxBytes) {
        sendError(res, 400, "头像文件不能超过5MB", "头像文件不能超过5MB", "FILE_TOO_LARGE");
        return;
    }
    const auto type = imageType(file.content);
    if (!type) {
        sendError(res, 400, "仅支持JPEG、PNG或WebP格式的图片", "仅支持JPEG、PNG或WebP格式的图片", "UNSUPPORTED_IMAGE");
        return;
    }
    const std::int64_t now = ctx.nowMs();
    // Deleting first keeps a user at no more than one avatar row.
    ctx.db.prepare("DELETE FROM avatars WHERE user_id = ?").bind(1, *userId).run();
    ctx.db.prepare("INSERT INTO avatars (user_id, mime, data, created_at) VALUES (?, ?, ?, ?)")
        .bind(1, *userId)
        .bind(2, type->first)
        .bindBlob(3, file.content)
        .bind(4, now)
        .run();
    // The extension comes from the detected type, not from the uploaded file name, because the
    // serving route answers 404 when extension and stored mime disagree. Row 7 holding a PNG
    // becomes /uploads/avatars/7.png. lastInsertId has to be read before any other insert.
    const std::string path = "/uploads/avatars/" + std::to_string(ctx.db.lastInsertId()) + "." + type->second;
    ctx.db.prepare("UPDATE users SET avatar = ?, updated_at = ? WHERE id = ?").bind(1, path).bind(2, now).bind(3, *userId).run();
    Value data;
    data.set("avatar", path).set("avatarUrl", ctx.absolute(path));
    Value answer;
    answer.set("success", true).set("message", "头像上传成功").set("data", std::move(data));
    sendJson(res, 200, answer);
}

// Tests the name, the length, the check character and the birth date in turn, each with its own
// message, and writes only when all pass. The birthday and real_name_verified_at set here are what
// the game download and play handlers ask for.
void verifyRealName(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    const auto body = readJsonObject(req, res);
    if (!body) {
        return;
    }
    const auto nameText = requiredText(*body, "realName", res, "请输入真实姓名");
    if (!nameText) {
        return;
    }
    const auto idText = requiredText(*body, "idNumber", res, "请输入身份证号码");
    if (!idText) {
        return;
    }
    const std::string name = trimmed(*nameText);
    std::string id = trimmed(*idText);
    // The tests below accept only a capital X in the last place, so a lower-case one is raised
    // first.
    if (!id.empty() && id.back() == 'x') {
        id.back() = 'X';
    }

    // An account verifies once. This stands before the format tests, so a verified user gets
    // ALREADY_VERIFIED even for malformed values, and the stored birthday cannot be replaced later
    // to get past the age gate.
    auto current = ctx.db.prepare("SELECT real_name_verified_at FROM users WHERE id = ?");
    current.bind(1, *userId);
    if (current.step() && !current.isNull(0)) {
        sendError(res, 400, "您已完成实名认证，无需重复认证", "您已完成实名认证", "ALREADY_VERIFIED");
        return;
    }
    if (!serveridentity::isPlausibleName(name)) {
        sendError(res, 400, "姓名格式不正确，请输入身份证上的真实姓名", "姓名格式不正确", "INVALID_NAME");
        return;
    }
    // The size is in bytes, which equals characters for digits and X. Passing this test also makes
    // substr(0, 17) and id[17] valid below.
    if (id.size() != 18) {
        sendError(res, 400, "身份证号码必须为18位", "身份证号码必须为18位", "INVALID_ID_NUMBER");
        return;
    }
    const auto expected = serveridentity::checkCharacter(id.substr(0, 17));
    // A failure in the first 17 places and a last place that is neither a digit nor X get the same
    // answer. X is meant for the last place only, where it is a possible check character.
    if (!expected || (id[17] != 'X' && (id[17] < '0' || id[17] > '9'))) {
        sendError(res, 400, "身份证号码格式不正确", "身份证号码只能包含数字和末位的X", "INVALID_ID_NUMBER");
        return;
    }
    // The last place is computed from the other 17, so a mistyped digit can be caught here before
    // anything is stored.
    if (*expected != id[17]) {
        sendError(res, 400, "身份证号码校验失败，请检查后重新输入", "身份证号码校验位不正确", "INVALID_ID_NUMBER");
        return;
    }
    serveridentity::Date today;
    ctx.today(today.year, today.month, today.day);
    const auto birth = serveridentity::birthDate(id, today);
    if (!birth) {
        sendError(res, 400, "身份证号码中的出生日期无效", "身份证号码中的出生日期无效", "INVALID_ID_NUMBER");
        return;
    }
    // The format is fixed because handleGameAccess reads the text back with sscanf: 2001, 3 and 9
    // are written as 2001-03-09. The buffer holds even three ints at their widest, 11 characters
    // each, which with two dashes and the terminator make 36.
    char birthday[48];
    std::snprintf(birthday, sizeof birthday, "%04d-%02d-%02d", birth->year, birth->month, birth->day);
    const std::int64_t now = ctx.nowMs();
    // Only the masked forms are kept; the full number goes no further than this function.
    ctx.db.prepare("UPDATE users SET real_name = ?, id_number = ?, birthday = ?, real_name_verified_at = ?, updated_at = ? WHERE id = ?")
        .bind(1, serveridentity::maskName(name))
        .bind(2, serveridentity::maskIdNumber(id))
        .bind(3, std::string(birthday))
        .bind(4, now)
        .bind(5, now)
        .bind(6, *userId)
        .run();
    // Read back from the row just written, so the answer carries the masked values and not the
    // submitted ones.
    const Value user = serverauth::userJson(ctx, *userId);
    Value data;
    data.set("realName", user["realName"]).set("idNumber", user["idNumber"]).set("birthday", user["birthday"]).set("isAdult", user["isAdult"]);
    Value answer;
    answer.set("success", true).set("message", "实名认证成功").set("data", std::move(data)).set("user", user);
    sendJson(res, 200, answer);
}

// Reads columns by position, so the SELECT in myInvitations must keep its order: code, created_at,
// completed_at, invitee_phone, vip_days. The statement must stand on a row. completed_at alone
// decides the status, and while it is NULL completedAt goes out as a JSON null.
Value invitationJson(ServerContext &ctx, const ServerDatabase::Statement &st)
{
    const bool done = !st.isNull(2);
    Value v;
    v.set("inviteCode", st.text(0))
        .set("inviteUrl", ctx.origin + "/invite/" + st.text(0))
        .set("status", done ? "completed" : "pending")
        .set("createdAt", isoTime(st.integer(1)))
        .set("completedAt", done ? Value(isoTime(st.integer(2))) : Value())
        .set("inviteePhone", st.text(3))
        .set("vipDays", st.integer(4));
    return v;
}

void createInvitation(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    const std::int64_t now = ctx.nowMs();
    std::string code;
    // OR IGNORE turns a clash with an existing unique code into an insert of no row. changes() is
    // then 0 and the loop draws another code, so after the loop code is the one that was stored.
    do {
        code = servercrypto::randomCode(8);
        ctx.db.prepare("INSERT OR IGNORE INTO invitations (inviter_id, code, created_at) VALUES (?, ?, ?)").bind(1, *userId).bind(2, code).bind(3, now).run();
    } while (ctx.db.changes() == 0);
    Value data;
    data.set("inviteCode", code).set("inviteUrl", ctx.origin + "/invite/" + code).set("createdAt", isoTime(now));
    Value answer;
    answer.set("success", true).set("message", "邀请链接创建成功").set("data", std::move(data));
    sendJson(res, 200, answer);
}

void myInvitations(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    auto st = ctx.db.prepare("SELECT code, created_at, completed_at, invitee_phone, vip_days FROM invitations WHERE inviter_id = ? ORDER BY id DESC");
    st.bind(1, *userId);
    // A user without invitations gets an empty array, not an error.
    serverjson::Array list;
    while (st.step()) {
        list.push_back(invitationJson(ctx, st));
    }
    Value answer;
    answer.set("success", true).set("data", std::move(list));
    sendJson(res, 200, answer);
}

void inviteStats(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    // COUNT(completed_at) skips NULLs and so counts finished invitations only. SUM over no rows is
    // NULL, which COALESCE turns into 0. Five invitations with two completed at 365 days each give
    // 5, 2, 3 pending and 730 days.
    auto st = ctx.db.prepare(
        "SELECT COUNT(*), COUNT(completed_at), COALESCE(SUM(CASE WHEN completed_at IS NOT NULL THEN vip_days END), 0) FROM invitations WHERE inviter_id = ?");
    st.bind(1, *userId);
    // An aggregate without GROUP BY yields one row even when nothing matches, so there is always a
    // row to read.
    st.step();
    Value data;
    data.set("totalInvites", st.integer(0))
        .set("completedInvites", st.integer(1))
        .set("pendingInvites", st.integer(0) - st.integer(1))
        .set("totalVipDays", st.integer(2));
    Value answer;
    answer.set("success", true).set("data", std::move(data));
    sendJson(res, 200, answer);
}

void submitFeedback(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body) {
        return;
    }
    std::string fields[4];
    // The order must match the structured binding below, which names the fields by position;
    // swapping two keys here would store one text in the other's column.
    const char *keys[4] = { "name", "email", "subject", "message" };
    for (int i = 0; i < 4; ++i) {
        const Value &v = (*body)[keys[i]];
        if (!v.isString()) {
            sendError(res, 400, v.isNull() ? "缺少必填字段" : "参数类型错误", std::string("参数 ") + keys[i] + " 必须是文本", "BAD_REQUEST");
            return;
        }
        fields[i] = trimmed(v.toString());
    }
    const auto &[name, email, subject, message] = fields;
    // The same rule as the form: something, an "@", something, a dot, something.
    static const std::regex emailRule("^[^@]+@[^@]+\\.[^@]+");
    if (!std::regex_search(email, emailRule)) {
        sendError(res, 400, "请输入有效的邮箱地址", "请输入有效的邮箱地址", "INVALID_EMAIL");
        return;
    }
    // The name may be empty, these two may not. All fields are already trimmed, so blanks alone
    // count as empty.
    if (subject.empty() || message.empty()) {
        sendError(res, 400, "请填写反馈主题和详细描述", "请填写反馈主题和详细描述", "BAD_REQUEST");
        return;
    }
    // These limits count bytes, unlike those in updateProfile: 200 bytes hold 200 ASCII letters
    // but only 66 Chinese characters of three bytes each.
    if (name.size() > 200 || email.size() > 320 || subject.size() > 400 || message.size() > 20000) {
        sendError(res, 400, "反馈内容过长", "反馈内容过长", "BAD_REQUEST");
        return;
    }
    auto lock = ctx.db.lock();
    // Feedback may be sent signed out; a token that no longer works is no reason to lose it.
    std::optional<std::int64_t> userId;
    if (const auto token = bearerToken(req)) {
        userId = serverauth::userForToken(ctx, *token, serverauth::TokenKind::Session);
    }
    // userId is bound as an optional, so feedback sent signed out is stored without a user.
    ctx.db.prepare("INSERT INTO feedback (user_id, name, email, subject, message, created_at) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, userId)
        .bind(2, name)
        .bind(3, email)
        .bind(4, subject)
        .bind(5, message)
        .bind(6, ctx.nowMs())
        .run();
    Value data;
    data.set("id", ctx.db.lastInsertId());
    Value answer;
    answer.set("success", true).set("message", "反馈提交成功").set("data", std::move(data));
    sendJson(res, 200, answer);
}

// Characters as the client's fields count them: code points of the UTF-8 text.
std::size_t characterCount(const std::string &text)
{
    // Each UTF-8 code point has exactly one byte that is not of the form 10xxxxxx, so counting
    // those counts code points: 玩家 takes six bytes and gives 2. An emoji joined from several code
    // points counts once for each of them.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// PATCH "/users/me": the nickname and the bio the personal info page edits, checked as that
// page checks them (trimmed; a nickname of 1 to 20 characters, a bio of at most 100, which
// may be empty to clear it). Answers the updated account.
void updateProfile(ServerContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto lock = ctx.db.lock();
    const auto userId = requireSession(ctx, req, res);
    if (!userId) {
        return;
    }
    const auto body = readJsonObject(req, res);
    if (!body) {
        return;
    }
    // A missing or null member means leave it unchanged, while an empty bio means clear it. The
    // optionals below keep the two cases apart.
    const Value &nicknameValue = (*body)["nickname"];
    const Value &bioValue = (*body)["bio"];
    if (nicknameValue.isNull() && bioValue.isNull()) {
        sendError(res, 400, "没有要修改的资料", "没有要修改的资料", "BAD_REQUEST");
        return;
    }
    std::optional<std::string> nickname;
    std::optional<std::string> bio;
    if (!nicknameValue.isNull()) {
        if (!nicknameValue.isString()) {
            sendError(res, 400, "参数类型错误", "参数 nickname 必须是文本", "BAD_REQUEST");
            return;
        }
        nickname = trimmed(nicknameValue.toString());
        if (nickname->empty() || characterCount(*nickname) > 20) {
            sendError(res, 400, "昵称需为1到20个字符", "昵称需为1到20个字符", "INVALID_NICKNAME");
            return;
        }
    }
    if (!bioValue.isNull()) {
        if (!bioValue.isString()) {
            sendError(res, 400, "参数类型错误", "参数 bio 必须是文本", "BAD_REQUEST");
            return;
        }
        bio = trimmed(bioValue.toString());
        if (characterCount(*bio) > 100) {
            sendError(res, 400, "个人简介不能超过100个字符", "个人简介不能超过100个字符", "INVALID_BIO");
            return;
        }
    }
    // Both values have passed their checks before the first write, so a refused bio cannot leave
    // the nickname already changed.
    if (nickname) {
        ctx.db.prepare("UPDATE users SET nickname = ?, updated_at = ? WHERE id = ?").bind(1, *nickname).bind(2, ctx.nowMs()).bind(3, *userId).run();
    }
    if (bio) {
        ctx.db.prepare("UPDATE users SET bio = ?, updated_at = ? WHERE id = ?").bind(1, *bio).bind(2, ctx.nowMs()).bind(3, *userId).run();
    }
    const Value user = serverauth::userJson(ctx, *userId);
    Value answer;
    answer.set("success", true).set("message", "资料已更新").set("user", user).set("data", user);
    sendJson(res, 200, answer);
}

} // namespace

// The lambdas hold ctx by reference and run for as long as the server takes requests, so ctx must
// outlive it. Handlers can run on several threads at once, which is why each one takes the
// database lock itself.
void registerAccountRoutes(httplib::Server &server, ServerContext &ctx)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    server.Post("/api/v1/auth/send-code", [&ctx](Req req, Res res) {
        sendCode(ctx, req, res);
    });
    server.Post("/api/v1/auth/phone-login", [&ctx](Req req, Res res) {
        phoneLogin(ctx, req, res);
    });
    server.Get("/api/v1/auth/me", [&ctx](Req req, Res res) {
        auto lock = ctx.db.lock();
        const auto userId = requireSession(ctx, req, res);
        if (!userId) {
            return;
        }
        const Value user = serverauth::userJson(ctx, *userId);
        Value answer;
        answer.set("success", true).set("user", user).set("data", user);
        sendJson(res, 200, answer);
    });
    server.Patch("/api/v1/users/me", [&ctx](Req req, Res res) {
        updateProfile(ctx, req, res);
    });
    server.Post("/api/v1/users/me/recover", [&ctx](Req req, Res res) {
        recoverAccount(ctx, req, res);
    });
    server.Post("/api/v1/users/me/delete", [&ctx](Req req, Res res) {
        requestDeletion(ctx, req, res);
    });
    server.Put("/api/v1/users/me/avatar", [&ctx](Req req, Res res) {
        uploadAvatar(ctx, req, res);
    });
    server.Post("/api/v1/realname/verify", [&ctx](Req req, Res res) {
        verifyRealName(ctx, req, res);
    });
    server.Get("/api/v1/invite/my", [&ctx](Req req, Res res) {
        myInvitations(ctx, req, res);
    });
    server.Get("/api/v1/invite/stats", [&ctx](Req req, Res res) {
        inviteStats(ctx, req, res);
    });
    server.Post("/api/v1/invite/create", [&ctx](Req req, Res res) {
        createInvitation(ctx, req, res);
    });
    server.Post("/api/v1/feedback", [&ctx](Req req, Res res) {
        submitFeedback(ctx, req, res);
    });

    server.Get(R"(/uploads/avatars/(\d+)\.(jpg|png|webp))", [&ctx](Req req, Res res) {
        std::int64_t id = 0;
        const std::string idText = req.matches[1];
        // The pattern admits any number of digits. When they overflow, from_chars leaves id at 0
        // and the lookup goes on with that.
        std::from_chars(idText.data(), idText.data() + idText.size(), id);
        auto lock = ctx.db.lock();
        auto st = ctx.db.prepare("SELECT mime, data FROM avatars WHERE id = ?");
        st.bind(1, id);
        const std::string ext = req.matches[2];
        // jpg is the one extension that differs from its mime subtype. The requested extension
        // must agree with the stored type, so a PNG row asked for as .webp is a 404. No session is
        // needed, so a plain image request can load it.
        const std::string expectedMime = ext == "jpg" ? "image/jpeg" : "image/" + ext;
        if (!st.step() || st.text(0) != expectedMime) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(st.text(1), st.text(0));
    });

    // The pattern admits only A to Z and 0 to 9, so the code contains no HTML markup and goes into
    // the page unescaped; a wider pattern would need escaping here. The code is not looked up, so
    // an unknown one is shown all the same and is first tested in completeInvitation.
    server.Get(R"(/invite/([A-Z0-9]{4,16}))", [](Req req, Res res) {
        const std::string code = req.matches[1];
        res.set_content("<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
                        "<title>邀请你加入Lumora游戏平台</title><body style=\"background:#0D1421;color:#fff;font-family:sans-serif;text-align:center;"
                        "padding:48px\"><h1>🎮 邀请你加入Lumora游戏平台！</h1><p>注册即可获得一年VIP会员，畅享所有游戏！</p>"
                        "<p>邀请码：<b style=\"color:#00CEC9;font-size:28px\">"
                + code + "</b></p></body></html>",
            "text/html; charset=utf-8");
    });
}
