/*
 * Answers the invitation requests of a signed-in account and builds the page an invitation link
 * opens. handle() takes the verb from the JSON body and passes the code on to issue() or redeem().
 * Each of those counts the account's recent rows, decides and writes inside one store transaction,
 * and its callback leaves the verdict in a local variable that becomes the response afterwards.
 * page() uses neither the store nor the wallets.
 */
#include "TarvikBackend/InviteFunction.hpp"

#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikKit/Team/InviteCodeForm.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::backend {
namespace {

ServerResponse result(std::string_view name)
{
    return ServerResponse::json(200, {{"result", name}});
}

} // namespace

ServerResponse InviteFunction::handle(const ServerRequest& request, const std::string& userID)
{
    const json::Value body = json::parse(request.body);
    if (!body.is_object() || !body.contains("verb") || !body["verb"].is_string())
        return ServerResponse::error(400, "The invite function needs a \"verb\": \"issue\" or \"redeem\".");
    const std::string verb = body["verb"].get<std::string>();
    // A missing code, or one that is not a string, is no error yet: the verb's own form check
    // judges it, and a redeem without a code still counts as an attempt.
    const std::string code = body.contains("code") && body["code"].is_string() ? body["code"].get<std::string>() : "";
    if (verb == "issue")
        return issue(code, userID);
    if (verb == "redeem")
        return redeem(code, userID);
    return ServerResponse::error(400, "The invite function knows the verbs \"issue\" and \"redeem\".");
}

ServerResponse InviteFunction::issue(const std::string& code, const std::string& userID)
{
    if (!inviteCode::hasForm(code))
        return ServerResponse::error(400, "An invitation code is 6 characters of A-Z without I and O, and 2-9.");
    const double now = m_clock.now().unixSeconds();
    enum class Outcome { stored, exists, limited } outcome = Outcome::stored;
    m_store.transaction([&] {
        // The window is the last 86,400 seconds, not a calendar day. With 49 rows in it the 50th
        // code is stored; the next is refused until the oldest row has aged out.
        const auto issued = m_store.query("SELECT count(*) FROM invites WHERE owner_id = ? AND created_at > ?",
                                          {userID, now - 86'400});
        if (std::get<std::int64_t>(issued.front().front()) >= issuesPerDay) {
            outcome = Outcome::limited;
            return;
        }
        // A code that is already there changes no row, whoever owns it, and so uses up none of the
        // day's allowance.
        if (m_store.execute("INSERT INTO invites(code, owner_id, created_at) VALUES(?, ?, ?) ON CONFLICT(code) DO "
                            "NOTHING",
                            {code, userID, now}) == 0)
            outcome = Outcome::exists;
    });
    switch (outcome) {
    case Outcome::limited:
        return ServerResponse::error(429, "This account has registered its invitations for today. Try tomorrow.");
    case Outcome::exists: return ServerResponse::error(409, "That invitation code is already registered.");
    case Outcome::stored: break;
    }
    return ServerResponse::json(201, {{"code", code}});
}

ServerResponse InviteFunction::redeem(const std::string& code, const std::string& userID)
{
    const double now = m_clock.now().unixSeconds();
    std::optional<ServerResponse> answer;
    m_store.transaction([&] {
        // Every attempt counts, well-formed or not, so that nobody can try codes until one fits.
        const auto attempts = m_store.query("SELECT count(*) FROM invite_attempts WHERE user_id = ? AND at > ?",
                                            {userID, now - 3'600});
        // Twenty attempts within the hour refuse the next one. The refused try is not recorded, so
        // trying on does not lengthen the wait.
        if (std::get<std::int64_t>(attempts.front().front()) >= redeemsPerHour) {
            answer = ServerResponse::error(429, "Too many invitations tried this hour. Try again later.");
            return;
        }
        m_store.execute("INSERT INTO invite_attempts(user_id, at) VALUES(?, ?)", {userID, now});
        // Rows past the hour no longer affect the count, so at most 20 remain for the account.
        m_store.execute("DELETE FROM invite_attempts WHERE user_id = ? AND at <= ?", {userID, now - 3'600});
        const auto rows = inviteCode::hasForm(code)
                              ? m_store.query("SELECT owner_id, redeemed_by FROM invites WHERE code = ?", {code})
                              : std::vector<SqlRow>{};
        if (rows.empty()) {
            answer = result("invalid");
            return;
        }
        // Tested before the use of the code, so an owner gets this answer even after somebody has
        // redeemed it.
        if (std::get<std::string>(rows.front()[0]) == userID) {
            answer = result("ownCode");
            return;
        }
        if (!std::holds_alternative<std::nullptr_t>(rows.front()[1])) {
            answer = result("alreadyUsed");
            return;
        }
        m_store.execute("UPDATE invites SET redeemed_by = ?, redeemed_at = ? WHERE code = ?", {userID, now, code});
        // With no credits to give the wallet is left alone, but the code is used up all the same.
        if (m_credits > 0)
            m_wallets.credit(userID, m_credits, "invite");
        answer = ServerResponse::json(200, {{"result", "ok"}, {"credits", m_credits}});
    });
    // Each way out of the callback has set the answer.
    return std::move(*answer);
}

ServerResponse InviteFunction::page(std::string_view code)
{
    if (!inviteCode::hasForm(code))
        return ServerResponse::error(404, "There is no invitation at this address.");
    const std::string link = escapedHTML("viruviredaro://invite/" + std::string(code));
    return ServerResponse::html(200, "<!doctype html><html><head><meta charset=\"utf-8\"><title>Invitation</title>"
                                     "</head><body><h1>You are invited to ViruviRedaro</h1>"
                                     "<p><a href=\"" +
                                         link + "\">Open the invitation in ViruviRedaro</a></p></body></html>");
}

} // namespace tarvik::backend
