/*
 * Signs users in with mailed codes and keeps their sessions alive. issueCode stores a keyed hash
 * of a code and mails the code; checkCode spends it, opens an account where there is none, and
 * starts a session. tokensFor then pairs a signed access token with a refresh token stored only as
 * a hash, and token() swaps that refresh token for a new pair in the same session. The JSON routes
 * and the browser page share these steps and differ only in how they answer. The session row is
 * what counts: once it is gone, authenticate refuses its access tokens however long they had left.
 */
#include "TarvikBackend/Auth.hpp"

#include "TarvikBackend/Mailer.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>

namespace tarvik::backend {
namespace {

// The sign-in service's refusal form: clients read "msg", "error_description" or "message".
ServerResponse refusal(int status, const std::string& message)
{
    return ServerResponse::json(status, {{"error", status == 429 ? "over_request_rate_limit" : "invalid_request"},
                                         {"error_description", message},
                                         {"msg", message},
                                         {"message", message}});
}

// Malformed JSON and JSON that is not an object both leave by an exception, which
// answeringFailures in Backend.cpp turns into a 400. Handlers can therefore use the result as an
// object without checking.
json::Value requestObject(const ServerRequest& request)
{
    json::Value body = json::parse(request.body);
    if (!body.is_object())
        throw json::Value::type_error::create(302, "The body is not a JSON object.", nullptr);
    return body;
}

// A missing member and one of another type both read as empty text, so callers need only one check
// for either.
std::string textMember(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string escapedFragmentValue(std::string_view text)
{
    return http::escapePathSegment(text);
}

// Nothing is remembered on the server between the two steps, so the redirect, the state and, in
// the second step, the address travel as hidden fields. They come from the request, so each must
// pass through escapedHTML, or a quote in one could end the attribute and add markup. Any step
// other than "code" shows the address form.
std::string signInPage(const std::string& step, const std::string& email, const std::string& redirect,
                       const std::string& state, const std::string& note)
{
    std::string page = R"(<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title>
<style>body{font-family:sans-serif;max-width:24rem;margin:4rem auto;color:#222}input,button{font-size:1rem;
padding:.5rem;width:100%;box-sizing:border-box;margin:.3rem 0}.note{color:#a33}</style></head><body>
<h1>Sign in</h1><p>This local server signs you in with a code sent to your e-mail address.</p>)";
    if (!note.empty())
        page += "<p class=\"note\">" + escapedHTML(note) + "</p>";
    page += R"(<form method="post" action="/auth/v1/authorize">)";
    page += "<input type=\"hidden\" name=\"redirect_to\" value=\"" + escapedHTML(redirect) + "\">";
    page += "<input type=\"hidden\" name=\"state\" value=\"" + escapedHTML(state) + "\">";
    if (step == "code") {
        page += "<input type=\"hidden\" name=\"step\" value=\"code\">";
        page += "<input type=\"hidden\" name=\"email\" value=\"" + escapedHTML(email) + "\">";
        page += "<p>Enter the code sent to " + escapedHTML(email) + ".</p>";
        page += R"(<input name="code" inputmode="numeric" autocomplete="one-time-code" autofocus>)";
        page += R"(<button type="submit">Sign in</button>)";
    } else {
        page += "<input type=\"hidden\" name=\"step\" value=\"email\">";
        page += "<input name=\"email\" type=\"email\" autofocus value=\"" + escapedHTML(email) + "\">";
        page += R"(<button type="submit">Send code</button>)";
    }
    return page + "</form></body></html>";
}

} // namespace

std::string Auth::callbackFor(const std::string& redirect)
{
    // A control character would end the Location line and let the link write headers of its own.
    const bool hasControl = std::any_of(redirect.begin(), redirect.end(), [](char character) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(character);
        return byte < 0x20 || byte == 0x7f;
    });
    // A "#" is refused because callers append their own fragment to the result, and a second one
    // would garble it. An https address gives callbackLink.
    if (redirect.starts_with("viruviredaro://") && redirect.find('#') == std::string::npos && !hasControl)
        return redirect;
    return callbackLink;
}

ServerResponse Auth::expiredLink(const std::string& redirect)
{
    return {303,
            {{"location", callbackFor(redirect) + "#error=access_denied&error_code=otp_expired"
                                                  "&error_description=Email+link+is+invalid+or+has+expired"},
             {"cache-control", "no-store"}},
            {}};
}

// Codes and users are looked up by this exact text, so each handler must normalise an address
// before using it, or one person could end up with two accounts. The checks ask for a single "@"
// with something before it and a dot somewhere after it.
std::optional<std::string> normalisedEmail(std::string_view text)
{
    std::string email = text::lowercased(text::trimmingWhitespaceAndNewlines(text));
    const auto at = email.find('@');
    if (email.empty() || email.size() > 254 || at == 0 || at == std::string::npos ||
        email.find('.', at) == std::string::npos || email.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    // Trimming has dealt with the ends, so this refuses spaces and control characters inside the
    // address. Bytes above 0x7f pass. codeHash relies on there being no line break here.
    for (unsigned char c : email) {
        if (c <= ' ' || c == 0x7f)
            return std::nullopt;
    }
    return email;
}

// The address is hashed with the code, so the same six digits mailed to two addresses are stored
// differently. The line break keeps the two parts apart, as a normalised address cannot contain
// one.
std::string Auth::codeHash(const std::string& email, const std::string& code) const
{
    return hmacSha256(m_codeKey, email + "\n" + code);
}

// Deleting, counting and inserting share one transaction, so that two requests at once cannot both
// take the last place under a limit. A refusal is carried out through `limited`, because a return
// inside the lambda leaves only the lambda.
std::optional<Auth::Refusal> Auth::issueCode(const std::string& email, bool createUser)
{
    if (!createUser && m_store.query("SELECT 1 FROM users WHERE email = ?", {email}).empty())
        return Refusal{400, "No account has this address."};
    std::string code;
    std::int64_t codeID = 0;
    std::optional<Refusal> limited;
    m_store.transaction([&] {
        // A code past its lifetime and out of the hour the limits count is of no use any more.
        m_store.execute("DELETE FROM codes WHERE expires_at <= ? AND created_at <= ?", {now(), now() - 3600});
        const auto recent = m_store.query("SELECT count(*) FROM codes WHERE email = ? AND created_at > ?",
                                          {email, now() - 3600});
        // The limit counts rows of the last hour, expired ones included: with five of them the
        // sixth request is refused, although each code lived only ten minutes.
        if (std::get<std::int64_t>(recent.front().front()) >= codesPerAddressPerHour) {
            limited = Refusal{429, "Too many codes were asked for this address. Try again in an hour."};
            return;
        }
        const auto all = m_store.query("SELECT count(*) FROM codes WHERE created_at > ?", {now() - 3600});
        if (std::get<std::int64_t>(all.front().front()) >= codesPerHour) {
            limited = Refusal{429, "Too many codes were asked for. Try again in an hour."};
            return;
        }
        code = randomText(6, "0123456789");
        m_store.execute("INSERT INTO codes(email, code_hash, created_at, expires_at) VALUES(?, ?, ?, ?)",
                        {email, codeHash(email, code), now(), now() + codeLifetime});
        // SQLite reports the latest insert on the connection, so this must follow the INSERT
        // before anything else is inserted.
        codeID = std::get<std::int64_t>(m_store.query("SELECT last_insert_rowid()").front().front());
    });
    if (limited)
        return limited;
    // The mail goes out after the transaction, so a slow mail server does not hold it open.
    try {
        m_mailer.sendCode(email, code);
    } catch (const std::exception& error) {
        // A code that was never mailed must not count against the limits, nor stay as the newest
        // code, which is the one checkCode compares with.
        m_store.execute("DELETE FROM codes WHERE id = ?", {codeID});
        return Refusal{502, error.what()};
    }
    return std::nullopt;
}

// Only the newest unexpired code is tried, so asking for another one puts the earlier ones out of
// use. The address must already be normalised.
std::variant<Auth::Tokens, Auth::Refusal> Auth::checkCode(const std::string& email, const std::string& code)
{
    std::optional<Refusal> refused;
    m_store.transaction([&] {
        const auto rows = m_store.query(
            "SELECT id, code_hash, attempts FROM codes WHERE email = ? AND expires_at > ? ORDER BY created_at DESC "
            "LIMIT 1",
            {email, now()});
        if (rows.empty()) {
            refused = Refusal{400, "The code has expired or is not valid."};
            return;
        }
        const auto codeID = std::get<std::int64_t>(rows[0][0]);
        const auto& stored = std::get<std::string>(rows[0][1]);
        // Once five attempts are on the row, even the right code is refused.
        if (std::get<std::int64_t>(rows[0][2]) >= attemptsPerCode) {
            refused = Refusal{429, "This code was tried too often. Ask for a new one."};
            return;
        }
        // Counted before the comparison, so that every guess uses up an attempt, right or wrong.
        m_store.execute("UPDATE codes SET attempts = attempts + 1 WHERE id = ?", {codeID});
        const std::string given = codeHash(email, code);
        if (given.size() != stored.size() || CRYPTO_memcmp(given.data(), stored.data(), given.size()) != 0) {
            refused = Refusal{400, "The code has expired or is not valid."};
            return;
        }
        // Deleting all codes of the address makes this one single-use and also stops an older,
        // still unexpired code from becoming the newest again.
        m_store.execute("DELETE FROM codes WHERE email = ?", {email});
    });
    if (refused)
        return *refused;
    std::string userID;
    // The user row and the wallet are made in one transaction, so that no account is left without
    // a wallet. A known address keeps its id and its wallet.
    m_store.transaction([&] {
        const auto existing = m_store.query("SELECT id FROM users WHERE email = ?", {email});
        if (!existing.empty()) {
            userID = std::get<std::string>(existing[0][0]);
            return;
        }
        userID = text::lowercased(Uuid::random().string());
        m_store.execute("INSERT INTO users(id, email, created_at) VALUES(?, ?, ?)", {userID, email, now()});
        m_wallets.open(userID);
    });
    return startSession(userID, email);
}

// The session row goes in first, because the refresh token that tokensFor stores refers to it.
Auth::Tokens Auth::startSession(const std::string& userID, const std::string& email)
{
    const std::string sessionID = randomToken(16);
    m_store.execute("INSERT INTO sessions(id, user_id, created_at) VALUES(?, ?, ?)", {sessionID, userID, now()});
    return tokensFor(sessionID, userID, email);
}

// Serves both a new session and a renewal, which keeps its session id. The clock is read once, so
// the token's issue time, its expiry and the stored issued_at agree. The plain refresh token
// exists only in the returned value, since the table gets its hash.
Auth::Tokens Auth::tokensFor(const std::string& sessionID, const std::string& userID, const std::string& email)
{
    const Date issued = m_clock.now();
    Tokens tokens;
    tokens.claims = {userID, email, sessionID, issued.adding(static_cast<double>(m_accessLifetime.count()))};
    tokens.access = m_signer.sign(tokens.claims, issued);
    tokens.refresh = randomToken(32);
    m_store.execute("INSERT INTO refresh_tokens(token_hash, session_id, issued_at) VALUES(?, ?, ?)",
                    {sha256Hex(tokens.refresh), sessionID, issued.unixSeconds()});
    return tokens;
}

ServerResponse Auth::tokenAnswer(const Tokens& tokens) const
{
    return ServerResponse::json(
        200, {{"access_token", tokens.access},
              {"token_type", "bearer"},
              {"expires_in", m_accessLifetime.count()},
              {"expires_at", static_cast<std::int64_t>(std::floor(tokens.claims.expires.unixSeconds()))},
              {"refresh_token", tokens.refresh},
              {"user",
               {{"id", tokens.claims.userID},
                {"aud", "authenticated"},
                {"role", "authenticated"},
                {"email", tokens.claims.email},
                {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                {"user_metadata", {{"email", tokens.claims.email}}}}}});
}

ServerResponse Auth::sendCode(const ServerRequest& request)
{
    const json::Value body = requestObject(request);
    const auto email = normalisedEmail(textMember(body, "email"));
    if (!email)
        return refusal(400, "That does not look like an email address.");
    const auto create = body.find("create_user");
    // Only an explicit false keeps a new address from being signed up; a missing member, null or
    // the text "false" all count as true.
    if (auto refused = issueCode(*email, create == body.end() || create->is_boolean() == false || create->get<bool>()))
        return refusal(refused->status, refused->message);
    return ServerResponse::json(200, json::Value::object());
}

ServerResponse Auth::verify(const ServerRequest& request)
{
    const json::Value body = requestObject(request);
    const auto email = normalisedEmail(textMember(body, "email"));
    const std::string type = textMember(body, "type");
    if (!email)
        return refusal(400, "That does not look like an email address.");
    if (type != "email")
        return refusal(400, "Only e-mail codes are verified here.");
    // Trimmed because a code pasted from a mail often brings spaces or a line break along.
    auto result = checkCode(*email, text::trimmingWhitespaceAndNewlines(textMember(body, "token")));
    if (const auto* refused = std::get_if<Refusal>(&result))
        return refusal(refused->status, refused->message);
    return tokenAnswer(std::get<Tokens>(result));
}

ServerResponse Auth::token(const ServerRequest& request)
{
    if (request.queryItem("grant_type") != "refresh_token")
        return refusal(400, "Only refresh tokens are exchanged here.");
    const json::Value body = requestObject(request);
    const std::string presented = textMember(body, "refresh_token");
    if (presented.empty())
        return refusal(400, "The refresh token is missing.");
    // This refusal stands unless the transaction replaces it. It covers an unknown token and also
    // one whose session has ended, since the joins then find no row.
    std::variant<Tokens, Refusal> result = Refusal{400, "The refresh token is not valid."};
    m_store.transaction([&] {
        const auto rows = m_store.query(
            "SELECT refresh_tokens.session_id, refresh_tokens.rotated_at, users.id, users.email FROM refresh_tokens "
            "JOIN sessions ON sessions.id = refresh_tokens.session_id JOIN users ON users.id = sessions.user_id "
            "WHERE refresh_tokens.token_hash = ?",
            {sha256Hex(presented)});
        if (rows.empty())
            return;
        const auto& sessionID = std::get<std::string>(rows[0][0]);
        // rotated_at holds a number only once the token has been exchanged; until then this get_if
        // gives null and the exchange goes ahead.
        if (const auto* rotated = std::get_if<double>(&rows[0][1])) {
            // For a token rotated at 1000, showing it again at 1010 is only refused, while at 1011
            // it ends the session.
            if (now() - *rotated <= reuseGrace) {
                result = Refusal{400, "This refresh token was just used. Use the newer one."};
            } else {
                // An old token coming back long after it was replaced may have been stolen: the
                // whole session ends.
                m_store.execute("DELETE FROM sessions WHERE id = ?", {sessionID});
                result = Refusal{400, "This refresh token was already used, so the session has ended."};
            }
            return;
        }
        // The old row is marked, not deleted, because a later reuse can be recognised only while
        // its hash is still there. Marking it and storing its successor share the transaction, so
        // that neither happens alone.
        m_store.execute("UPDATE refresh_tokens SET rotated_at = ? WHERE token_hash = ?", {now(), sha256Hex(presented)});
        result = tokensFor(sessionID, std::get<std::string>(rows[0][2]), std::get<std::string>(rows[0][3]));
    });
    if (const auto* refused = std::get_if<Refusal>(&result))
        return refusal(refused->status, refused->message);
    return tokenAnswer(std::get<Tokens>(result));
}

// The signature and expiry are checked first, without the database; the session lookup then makes
// a logout or a deleted account take effect at once.
std::optional<AccessClaims> Auth::authenticate(const ServerRequest& request) const
{
    const auto authorization = request.header("authorization");
    // The scheme's name is case-insensitive; some clients send "bearer".
    if (!authorization || !http::sameHeaderName(std::string_view(*authorization).substr(0, 7), "Bearer "))
        return std::nullopt;
    // The scheme check above must come first: substr(7) throws on a header shorter than seven
    // characters.
    auto claims = m_signer.verify(std::string_view(*authorization).substr(7), m_clock.now());
    if (!claims ||
        m_store.query("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?", {claims->sessionID, claims->userID})
            .empty())
        return std::nullopt;
    return claims;
}

ServerResponse Auth::user(const ServerRequest& request)
{
    const auto claims = authenticate(request);
    if (!claims)
        return refusal(401, "The access token is not valid or has expired.");
    return ServerResponse::json(200, {{"id", claims->userID},
                                      {"aud", "authenticated"},
                                      {"role", "authenticated"},
                                      {"email", claims->email},
                                      {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                                      {"user_metadata", {{"email", claims->email}}}});
}

ServerResponse Auth::logout(const ServerRequest& request)
{
    const auto claims = authenticate(request);
    if (!claims)
        return refusal(401, "The access token is not valid or has expired.");
    // Without a scope every session of the user ends, not just this one. An unknown scope is
    // refused before anything is deleted.
    const std::string scope = request.queryItem("scope").value_or("global");
    if (scope == "local")
        m_store.execute("DELETE FROM sessions WHERE id = ?", {claims->sessionID});
    else if (scope == "global")
        m_store.execute("DELETE FROM sessions WHERE user_id = ?", {claims->userID});
    else if (scope == "others")
        m_store.execute("DELETE FROM sessions WHERE user_id = ? AND id <> ?", {claims->userID, claims->sessionID});
    else
        return refusal(400, "The scope is one of \"local\", \"global\" and \"others\".");
    // The refresh tokens of the ended sessions go with them.
    return {204, {}, {}};
}

// A GET shows the address form, a POST with an address mails a code and shows the code form, and a
// POST with the step "code" ends in a redirect that carries the tokens.
ServerResponse Auth::authorizePage(const ServerRequest& request)
{
    if (request.method == "GET") {
        return ServerResponse::html(200,
                                    signInPage("email", "", callbackFor(request.queryItem("redirect_to").value_or("")),
                                               request.queryItem("state").value_or(""), ""));
    }
    const auto form = formItems(request.body);
    const auto field = [&](std::string_view name) {
        for (const auto& [key, value] : form) {
            if (key == name)
                return value;
        }
        return std::string();
    };
    // Checked again on every POST, because a hidden field is sent by the browser and may hold
    // anything.
    const std::string redirect = callbackFor(field("redirect_to"));
    const std::string state = field("state");
    const auto email = normalisedEmail(field("email"));
    if (!email)
        return ServerResponse::html(
            400, signInPage("email", field("email"), redirect, state, "That does not look like an email address."));
    if (field("step") != "code") {
        // Reaching a limit still leads to the code form, since a code mailed earlier may still
        // work. Other refusals, such as a failed mail, return to the address form with the reason.
        if (auto refused = issueCode(*email, true); refused && refused->status != 429)
            return ServerResponse::html(refused->status,
                                        signInPage("email", *email, redirect, state, refused->message));
        return ServerResponse::html(200, signInPage("code", *email, redirect, state, ""));
    }
    auto result = checkCode(*email, text::trimmingWhitespaceAndNewlines(field("code")));
    if (const auto* refused = std::get_if<Refusal>(&result))
        return ServerResponse::html(refused->status, signInPage("code", *email, redirect, state, refused->message));
    const auto& tokens = std::get<Tokens>(result);
    // The tokens go in the fragment, which a browser does not send to a server in its requests.
    // callbackFor made sure that the redirect has no fragment yet.
    std::string location = redirect + "#access_token=" + escapedFragmentValue(tokens.access) +
                           "&refresh_token=" + escapedFragmentValue(tokens.refresh) +
                           "&expires_in=" + std::to_string(m_accessLifetime.count()) + "&token_type=bearer";
    // The state goes back as it came, so the application can match the answer to the sign-in it
    // began; an empty one is left out.
    if (!state.empty())
        location += "&state=" + escapedFragmentValue(state);
    return {303, {{"location", location}, {"cache-control", "no-store"}}, {}};
}

void Auth::deleteAccount(const std::string& userID)
{
    m_store.transaction([&] {
        // Codes belong to an address, not to a user id, so they have to be deleted by hand, and
        // the address must be read while the user row exists. A code left behind could open a new
        // account through checkCode.
        const auto rows = m_store.query("SELECT email FROM users WHERE id = ?", {userID});
        if (!rows.empty())
            m_store.execute("DELETE FROM codes WHERE email = ?", {std::get<std::string>(rows[0][0])});
        // Sessions, refresh tokens, chats, wallet and ledger go with the user row.
        m_store.execute("DELETE FROM users WHERE id = ?", {userID});
    });
}

} // namespace tarvik::backend
