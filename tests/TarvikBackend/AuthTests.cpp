/*
 * Runs the backend's sign-in over HTTP and judges it mostly by status codes: codes sent by e-mail,
 * access and refresh tokens, the browser's form pages, sign-out, hourly limits and the files on
 * disk. A typical test asks for a code, fetches it with codeFor, trades it for tokens and then
 * tries those tokens. Time moves by clock.advance, so expiry and limits are reached without
 * waiting, and each test must add up its own seconds. Where an answer cannot show what was kept,
 * the test opens the server's database file itself.
 */
#include "BackendSupport/BackendFixture.hpp"

#include "Support/ScopedUmask.hpp"
#include "TarvikBackend/Auth.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Hash.hpp"

#include <sys/stat.h>

#include <thread>

namespace tarvik::testing {
namespace {

// Every test here begins with a server already started. userStatus and renew reduce the two kinds
// of token to one status each: 200 while accepted, otherwise 401 for an access token and 400 for a
// refresh token.
class AuthTest : public BackendFixture {
protected:
    void SetUp() override { start(); }

    int userStatus(const std::string& token) { return call("GET", "/auth/v1/user", {}, token).status; }
    http::Response renew(const std::string& refresh)
    {
        return post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", refresh}});
    }
    // Opens the database through a Store of its own while the server runs, so it counts what was
    // written and not what an answer claims. The table name is joined into the SQL as it stands
    // and must be a fixed name from the test.
    std::int64_t rowsOf(const std::string& table)
    {
        backend::Store store(home / "backend" / "backend.sqlite3");
        return std::get<std::int64_t>(store.query("SELECT count(*) FROM " + table).at(0).at(0));
    }
};

TEST_F(AuthTest, EmailCodeSignsInAndTheTokenCarriesTheAddress)
{
    // The address goes in with a capital and is looked up, verified and reported in lower case, so
    // one person has one account however the address is typed.
    const auto sent = post("/auth/v1/otp", {{"email", "Ada@Example.org"}, {"create_user", true}});
    ASSERT_EQ(sent.status, 200);
    const std::string code = codeFor("ada@example.org");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(sent.body.find(code), std::string::npos) << "the code reaches only the console";

    const auto verified = post("/auth/v1/verify", {{"email", "ada@example.org"}, {"token", code}, {"type", "email"}});
    ASSERT_EQ(verified.status, 200) << verified.body;
    const json::Value tokens = json::parse(verified.body);
    const std::string access = tokens.at("access_token");
    EXPECT_FALSE(tokens.at("refresh_token").get<std::string>().empty());
    EXPECT_EQ(tokens.at("expires_in"), 3600);

    // The application reads the address from the token's payload without checking it.
    const std::string payload = access.substr(access.find('.') + 1, access.rfind('.') - access.find('.') - 1);
    // The payload lies between the first and the last dot. In "aa.bbb.c" the dots are at 2 and 6,
    // so it starts at 3 and is 6 - 2 - 1 = 3 characters long.
    const auto decoded = base64UrlDecode(payload);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(json::parse(std::string(decoded->begin(), decoded->end())).at("email"), "ada@example.org");

    const auto user = call("GET", "/auth/v1/user", {}, access);
    ASSERT_EQ(user.status, 200);
    EXPECT_EQ(json::parse(user.body).at("email"), "ada@example.org");
    // The id must agree between the sign-in answer and the user endpoint, which finds the user
    // from the access token alone.
    EXPECT_EQ(json::parse(user.body).at("id"), tokens.at("user").at("id"));
}

TEST_F(AuthTest, ACodeTriedTooOftenIsRefusedEvenWhenRight)
{
    ASSERT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    const std::string code = codeFor("ada@example.org");
    // The wrong code must differ from the real one, which may itself be 000000; in that case
    // 111111 is tried.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // Five wrong tries each get 400 with a message to show. They use up the code, so the sixth try
    // gets 429 although its code is right.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto refused = post("/auth/v1/verify",
                                  {{"email", "ada@example.org"}, {"token", wrong}, {"type", "email"}});
        EXPECT_EQ(refused.status, 400);
        EXPECT_FALSE(json::parse(refused.body).at("msg").get<std::string>().empty());
    }
    EXPECT_EQ(post("/auth/v1/verify", {{"email", "ada@example.org"}, {"token", code}, {"type", "email"}}).status, 429);
}

TEST_F(AuthTest, CodesExpireAndAreLimitedPerAddressPerHour)
{
    ASSERT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    const std::string code = codeFor("ada@example.org");
    // 601 seconds is one more than ten minutes, and the code, never tried before, is refused as a
    // wrong one would be.
    clock.advance(601);
    EXPECT_EQ(post("/auth/v1/verify", {{"email", "ada@example.org"}, {"token", code}, {"type", "email"}}).status, 400);

    // The expired code still counts towards the hour, so the loop sends only four more (sent = 1
    // to 4) to reach five. The sixth request gets 429.
    for (int sent = 1; sent < 5; ++sent)
        ASSERT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 429);
    EXPECT_EQ(post("/auth/v1/otp", {{"email", "bob@example.org"}}).status, 200) << "the limit is per address";
    // By the test's clock the first code is now 601 + 3600 = 4201 seconds old, so it at least has
    // left the hour's count and there is room for another.
    clock.advance(3600);
    EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
}

TEST_F(AuthTest, RefreshTokensRotateAndAReusedOneIsJudgedByItsAge)
{
    const SignedIn first = signIn("ada@example.org");
    // A renewal spends the token it is given and hands out a new pair; the test keeps the spent
    // one to present it again.
    const auto renewed = renew(first.refresh);
    ASSERT_EQ(renewed.status, 200);
    const std::string second = json::parse(renewed.body).at("refresh_token");
    EXPECT_NE(second, first.refresh);

    // Within ten seconds: a lost answer or a racing renewal. Refused, nothing revoked.
    clock.advance(9);
    EXPECT_EQ(renew(first.refresh).status, 400);
    // That this renewal succeeds is the proof that presenting the spent token just before revoked
    // nothing.
    const auto third = renew(second);
    ASSERT_EQ(third.status, 200);
    const std::string thirdRefresh = json::parse(third.body).at("refresh_token");
    const std::string thirdAccess = json::parse(third.body).at("access_token");

    // Later: the old token may have been stolen, so the whole session ends.
    clock.advance(11);
    EXPECT_EQ(renew(second).status, 400);
    // This token was never spent, and the access token below is 11 seconds old out of its 3600.
    // Their refusal can only come from the end of the whole session, set off by the reuse of a
    // token spent 11 seconds earlier.
    EXPECT_EQ(renew(thirdRefresh).status, 400);
    EXPECT_EQ(userStatus(thirdAccess), 401);
}

TEST_F(AuthTest, TwoRacingRenewalsLeaveOneWinnerAndTheSessionAlive)
{
    const SignedIn signedIn = signIn("ada@example.org");
    http::Response answers[2];
    {
        // Each thread writes an element of its own, so no lock is needed. A jthread joins when it
        // is destroyed, so both answers are complete once the block ends, and nothing may read
        // them before that.
        std::jthread one([&] { answers[0] = renew(signedIn.refresh); });
        std::jthread two([&] { answers[1] = renew(signedIn.refresh); });
    }
    // Adding the two comparisons counts the winners: 2 would mean that one token was spent twice,
    // 0 that both renewals were lost.
    ASSERT_EQ((answers[0].status == 200) + (answers[1].status == 200), 1);
    const auto& winner = answers[0].status == 200 ? answers[0] : answers[1];
    const auto& loser = answers[0].status == 200 ? answers[1] : answers[0];
    EXPECT_EQ(loser.status, 400);
    const json::Value tokens = json::parse(winner.body);
    // The clock has not moved, so the loser counts as a racing renewal and not as a late reuse.
    // The winner's tokens must therefore both still work.
    EXPECT_EQ(userStatus(tokens.at("access_token")), 200);
    EXPECT_EQ(renew(tokens.at("refresh_token")).status, 200);
}

TEST_F(AuthTest, ForgedExpiredAndForeignTokensAreRefused)
{
    const SignedIn signedIn = signIn("ada@example.org");
    const std::string& token = signedIn.access;
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    const std::string header = token.substr(0, firstDot);
    const std::string payload = token.substr(firstDot + 1, lastDot - firstDot - 1);
    const std::string signature = token.substr(lastDot + 1);
    // Sets one claim in the decoded payload and encodes it again. Joined with the genuine header
    // and signature, the token is still well formed, so only the check of the signature can tell
    // that it was changed.
    const auto otherPayload = [&](const std::string& key, const json::Value& value) {
        const auto bytes = base64UrlDecode(payload);
        json::Value claims = json::parse(std::string(bytes->begin(), bytes->end()));
        claims[key] = value;
        return base64UrlEncode(json::dump(claims));
    };
    // The forgeries change one part at a time: the payload under an old signature, the header's
    // algorithm with or without a signature, and finally strings that are no access token at all.
    const struct {
        const char* what;
        std::string token;
    } forged[] = {
        {"another user in the payload", header + "." + otherPayload("sub", "someone-else") + "." + signature},
        {"a later expiry", header + "." + otherPayload("exp", 4'000'000'000) + "." + signature},
        {"alg none, no signature", base64UrlEncode(std::string(R"({"alg":"none","typ":"JWT"})")) + "." + payload + "."},
        {"alg HS512 with the same signature",
         base64UrlEncode(std::string(R"({"alg":"HS512","typ":"JWT"})")) + "." + payload + "." + signature},
        {"the publishable key as bearer", server->publishableKey()},
        {"garbage", "not.a.token"},
    };
    for (const auto& [what, forgedToken] : forged)
        EXPECT_EQ(userStatus(forgedToken), 401) << what;

    // The unchanged token must still pass here; otherwise the refusals above could come from a
    // session that never worked.
    EXPECT_EQ(userStatus(token), 200);
    // The token was issued for 3600 seconds and is refused once exactly that many have passed, so
    // the last second is not part of its life.
    clock.advance(3600);
    EXPECT_EQ(userStatus(token), 401) << "expired";
}

TEST_F(AuthTest, EveryRequestNeedsThePublishableKey)
{
    // Three ways to lack the key: none at all, another one with the same prefix, and the right one
    // with a character added, which a comparison of only the beginning would let through.
    for (const std::string& key :
         {std::string(), std::string("sb_publishable_wrong"), server->publishableKey() + "x"}) {
        std::vector<http::Header> headers;
        // An empty entry stands for a request without the header, which is not the same as a
        // header with an empty value.
        if (!key.empty())
            headers.push_back({"apikey", key});
        const auto answer = client.send({.method = "POST",
                                         .url = server->url() + "/auth/v1/otp",
                                         .headers = headers,
                                         .body = R"({"email":"ada@example.org"})"});
        EXPECT_EQ(answer.status, 401) << key;
        EXPECT_TRUE(json::parse(answer.body).contains("message"));
    }
    EXPECT_TRUE(codeFor("ada@example.org").empty()) << "nothing was sent";
}

TEST_F(AuthTest, BrowserSignInReturnsToTheApplicationWithTokensAndState)
{
    // The requests to the authorize pages set no apikey header, since a browser that opens a link
    // or sends a plain form cannot add one. The outside address does not make the request fail:
    // the page is shown as usual and the address is left out of it.
    const auto page = client.send(
        {.url = server->url() +
                "/auth/v1/authorize?provider=google&redirect_to=https%3A%2F%2Fevil.example%2F&state=s1"});
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<form"), std::string::npos);
    EXPECT_EQ(page.body.find("evil.example"), std::string::npos) << "tokens never go to a named outside address";

    const auto form = [&](const std::string& body) {
        return client.send({.method = "POST",
                            .url = server->url() + "/auth/v1/authorize",
                            .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                            .body = body});
    };
    // The state "s%261" decodes to "s&1". It has to be written "s&amp;1" inside the page and
    // "s%261" again in the final address; unescaped there, the "&" would end the state after "s"
    // and start another parameter.
    const auto codePage = form(
        "step=email&email=ada%40example.org&state=s%261&redirect_to=viruviredaro%3A%2F%2Fauth-callback");
    ASSERT_EQ(codePage.status, 200);
    EXPECT_NE(codePage.body.find("name=\"code\""), std::string::npos);
    EXPECT_NE(codePage.body.find("s&amp;1"), std::string::npos) << "reflected values are escaped";

    const auto done = form("step=code&email=ada%40example.org&state=s%261&redirect_to=viruviredaro%3A%2F%2Fauth-"
                           "callback&code=" +
                           codeFor("ada@example.org"));
    // 303 sends the browser on with a GET after the posted form. The tokens follow a "#", the part
    // of an address that a browser keeps to itself and does not send in a request.
    ASSERT_EQ(done.status, 303);
    const std::string location = done.header("location").value_or("");
    EXPECT_TRUE(location.starts_with("viruviredaro://auth-callback#access_token=")) << location;
    EXPECT_NE(location.find("&refresh_token="), std::string::npos);
    EXPECT_TRUE(location.ends_with("&state=s%261")) << location;
}

TEST_F(AuthTest, SignOutEndsTheSessionsItsScopeNames)
{
    // For two sessions of one user, each row says which of them ends: the one whose token asks for
    // the sign-out, and the other.
    const struct {
        const char* scope;
        bool endsThis;
        bool endsOther;
    } cases[] = {{"local", true, false}, {"global", true, true}, {"others", false, true}};
    // Three cases with two sign-ins each need six codes for one address, more than the five an
    // hour allows, so the clock moves on before each case.
    for (const auto& entry : cases) {
        clock.advance(3600); // a fresh hour of codes for the address
        const SignedIn mine = signIn("ada@example.org");
        const SignedIn other = signIn("ada@example.org");
        const auto answer = call("POST", std::string("/auth/v1/logout?scope=") + entry.scope, {}, mine.access);
        EXPECT_EQ(answer.status, 204) << entry.scope;
        EXPECT_EQ(answer.body, "") << entry.scope;
        // A session that ended must refuse both its tokens, one that goes on must accept both. The
        // access token is tried at once, so a 401 here is no expiry.
        EXPECT_EQ(userStatus(mine.access), entry.endsThis ? 401 : 200) << entry.scope;
        EXPECT_EQ(userStatus(other.access), entry.endsOther ? 401 : 200) << entry.scope;
        EXPECT_EQ(renew(mine.refresh).status, entry.endsThis ? 400 : 200) << entry.scope;
        EXPECT_EQ(renew(other.refresh).status, entry.endsOther ? 400 : 200) << entry.scope;
    }
    const SignedIn last = signIn("bob@example.org");
    // An unknown scope is refused and ends nothing: the same access token still signs out with 204
    // two lines further down.
    EXPECT_EQ(call("POST", "/auth/v1/logout?scope=everything", {}, last.access).status, 400);
    EXPECT_EQ(call("POST", "/auth/v1/logout").status, 401);
    EXPECT_EQ(call("POST", "/auth/v1/logout", {}, last.access).status, 204) << "global when no scope is named";
    EXPECT_EQ(renew(last.refresh).status, 400);
}

TEST_F(AuthTest, StoredCodesNeedTheServersSecretToBeTold)
{
    ASSERT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    const std::string code = codeFor("ada@example.org");
    backend::Store store(home / "backend" / "backend.sqlite3");
    const auto stored = std::get<std::string>(store.query("SELECT code_hash FROM codes").at(0).at(0));
    // Six digits give only a million codes, few enough to try them all against a plain hash of
    // address and code, so the stored value must not be that hash.
    EXPECT_NE(stored, sha256Hex("ada@example.org\n" + code));
    EXPECT_EQ(stored.find(code), std::string::npos);
}

TEST_F(AuthTest, OldCodesAreRemovedAndCodesAreLimitedOverall)
{
    for (const char* email : {"ada@example.org", "bob@example.org"}) {
        // Codes asked for through the browser's form are kept in the same table as those of the
        // otp endpoint, hence the two rows expected below.
        const auto page = client.send({.method = "POST",
                                       .url = server->url() + "/auth/v1/authorize",
                                       .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                                       .body = std::string("step=email&email=") + email});
        ASSERT_EQ(page.status, 200);
    }
    EXPECT_EQ(rowsOf("codes"), 2);
    // 3601 seconds takes both codes past their own life and out of the hour that the limits look
    // at. The rows go when the next code is asked for, which leaves only the new one.
    clock.advance(3601);
    ASSERT_EQ(post("/auth/v1/otp", {{"email", "eve@example.org"}}).status, 200);
    EXPECT_EQ(rowsOf("codes"), 1) << "expired codes out of the hour's count are gone";

    // Counting starts at 1 for the code just sent to eve. Each further address is new, so the
    // limit per address never applies, and the bound of 1000 ends the loop should there be no
    // overall limit. The refused request leaves no row, so the table holds exactly codesPerHour.
    int sent = 1;
    while (sent < 1000 &&
           post("/auth/v1/otp", {{"email", "user" + std::to_string(sent) + "@example.org"}}).status == 200)
        ++sent;
    EXPECT_EQ(sent, backend::Auth::codesPerHour);
    EXPECT_EQ(rowsOf("codes"), backend::Auth::codesPerHour);
}

TEST_F(AuthTest, WelcomeNoticesAreSmallAndBoundedPerHour)
{
    const auto welcome = [&](const std::string& body) {
        return client
            .send({.method = "POST",
                   .url = server->url() + "/api/welcome",
                   .headers = {{"content-type", "application/json"}},
                   .body = body})
            .status;
    };
    // The first body is large as a whole; the second is small, but its name of 300 characters is
    // too long by itself. Both get 413, a bad address gets 400, and none of the three leaves a
    // row.
    EXPECT_EQ(welcome(R"({"email":"ada@example.org","name":")" + std::string(100'000, 'a') + "\"}"), 413);
    EXPECT_EQ(welcome(R"({"email":"ada@example.org","name":")" + std::string(300, 'a') + "\"}"), 413);
    EXPECT_EQ(welcome(R"({"email":"not an address"})"), 400);
    EXPECT_EQ(rowsOf("welcomes"), 0);
    // Starts from the empty table just checked. The same address is accepted a hundred times, so
    // this limit is separate from the five codes an hour.
    int recorded = 0;
    while (recorded < 1000 && welcome(R"({"email":"ada@example.org","name":"Ada"})") == 200)
        ++recorded;
    EXPECT_EQ(recorded, 100);
    clock.advance(3601);
    EXPECT_EQ(welcome(R"({"email":"ada@example.org","name":"Ada"})"), 200);
}

// Has no SetUp, unlike AuthTest, because the test must set the umask before the server first
// creates its files.
class DataFolderTest : public BackendFixture {};

TEST_F(DataFolderTest, FilesAreTheOwnersAloneAndAFolderOthersCanWriteIsRefusedUnchanged)
{
    {
        // A umask of 0 takes no permission away, so the 0600 found below must come from the server
        // itself and not from the settings of whoever runs the tests.
        const ScopedUmask permissive(0);
        start();
    }
    // While the server runs, with its journal files.
    for (const char* name : {"backend.sqlite3", "backend.sqlite3-wal", "backend.sqlite3-shm", "signing-secret"}) {
        struct stat status {};
        ASSERT_EQ(::stat((home / "backend" / name).c_str(), &status), 0) << name;
        // st_mode also holds the file's type; the mask keeps the nine permission bits, so 0100600
        // becomes 0600.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
    server.reset();

    // What decides is the right to write, the bits 0022: 0750 has neither of them, 0770 has the
    // group's and 0757 has that of the others. Reading by the group is accepted.
    const struct {
        std::filesystem::perms mode;
        bool refused;
    } cases[] = {{std::filesystem::perms(0750), false},
                 {std::filesystem::perms(0770), true},
                 {std::filesystem::perms(0757), true}};
    for (const auto& entry : cases) {
        std::filesystem::permissions(home / "backend", entry.mode);
        if (entry.refused) {
            try {
                start();
                // Reached only when start returns although it should have thrown. The mode is
                // printed in decimal, so 0770 appears as 504.
                ADD_FAILURE() << "started in a folder of mode " << static_cast<int>(entry.mode);
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find("chmod 700"), std::string::npos) << error.what();
            }
        } else {
            start();
        }
        server.reset();
        // Checked after accepted and refused starts alike: the server may refuse a folder and name
        // the chmod that helps, but must not change the mode on its own.
        EXPECT_EQ(std::filesystem::status(home / "backend").permissions(), entry.mode)
            << "the folder is left as it was";
    }
}

} // namespace
} // namespace tarvik::testing
