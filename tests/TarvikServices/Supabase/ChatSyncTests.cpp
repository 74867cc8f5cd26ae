/*
 * Exercises pushing, pulling and deleting chats through TarvikChatSync, partly against the hosted
 * backend of the fixture and partly against a loopback stand with prepared answers. Each call
 * takes its access token from the Keychain, so the tests change who is signed in by storing other
 * tokens, not by making a new sync object. Push and delete report a refusal as false, while pull
 * throws a TarvikChatSyncError. Rows are read leniently, but an answer of the wrong shape fails as
 * a whole.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/ChatSync.hpp"
#include "TarvikServices/Supabase/ChatSyncError.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"

#include <algorithm>

namespace tarvik::testing {

class ChatSyncTest : public HostedClientFixture {
protected:
    // Each chat gets a random id, so two chats from here are separate rows. A test that wants to
    // update a row has to push the same object again.
    static TarvikSyncedChat chat(const std::string& title, double updated)
    {
        return {Uuid::random(),         title, "Today", false, "mac", std::nullopt, std::nullopt, std::nullopt,
                Date::fromUnix(updated)};
    }

    TarvikChatSync sync{session};
};

TEST_F(ChatSyncTest, EachPersonPushesAndPullsOnlyTheirOwnChats)
{
    // Bob's tokens are kept for later; Ada's session is the one in use for the pushes.
    const SignedIn bob = signIn("bob@example.org");
    storeSession("ada@example.org");
    TarvikSyncedChat older = chat("Older", 1'765'000'000);
    older.transcript = "hello";
    // Bytes 0 and 255 check that binary content survives the trip through JSON.
    older.document = std::vector<std::uint8_t>{0, 1, 255};
    older.isPinned = true;
    const TarvikSyncedChat newer = chat("Newer", 1'765'000'100);
    ASSERT_TRUE(sync.push(older));
    ASSERT_TRUE(sync.push(newer));
    older.title = "Older, renamed";
    ASSERT_TRUE(sync.push(older)) << "a second push merges into the same row";
    // Newest first by update time: 1'765'000'100 comes before 1'765'000'000, although older was
    // pushed last.
    EXPECT_EQ(sync.pull(), (std::vector{newer, older}));

    TarvikSupabaseSession::store(bob.access, bob.refresh);
    EXPECT_TRUE(sync.pull().empty()) << "another person sees none of them";
    EXPECT_TRUE(sync.deleteChat(older.id)) << "a deletion that matches nothing of Bob's still succeeds";
    TarvikSupabaseSession::store(signIn("ada@example.org").access, std::nullopt);
    EXPECT_EQ(sync.pull().size(), 2u) << "Bob could not delete Ada's chat";
    ASSERT_TRUE(sync.deleteChat(older.id));
    EXPECT_EQ(sync.pull(), std::vector{newer});
}

// The backend answers two chats a page here.
class PagedChatSyncTest : public ChatSyncTest {
protected:
    PagedChatSyncTest()
    {
        // Set in the constructor because GoogleTest runs it before SetUp, so the option is already
        // there when the fixture is set up.
        configureBackend = [](backend::BackendOptions& options) { options.tables.page.rows = 2; };
    }
};

TEST_F(PagedChatSyncTest, APullFollowsThePagesToTheLastChatNewestFirst)
{
    storeSession("ada@example.org");
    std::vector<TarvikSyncedChat> pushed;
    // Five chats at two a page need three pages (2, 2 and 1), so a pull that stopped early would
    // lose the oldest ones.
    for (int index = 0; index < 5; ++index) {
        pushed.push_back(chat("Chat " + std::to_string(index), 1'765'000'000 + index));
        ASSERT_TRUE(sync.push(pushed.back()));
    }
    // They were pushed oldest first, while pull returns them newest first.
    std::reverse(pushed.begin(), pushed.end());
    EXPECT_EQ(sync.pull(), pushed);
}

TEST_F(ChatSyncTest, AnExpiredTokenIsRenewedOnceAndTheRequestRepeated)
{
    storeSession("ada@example.org");
    // Spoils just the access token; the refresh token is still good, so the push can renew and go
    // through.
    TarvikKeychain::set("expired", "supabase.access");
    EXPECT_TRUE(sync.push(chat("Kept", 1'765'000'000)));
    EXPECT_NE(TarvikSupabaseSession::accessToken(), "expired");

    TarvikKeychain::set("expired", "supabase.access");
    // With a refresh token the backend doesn't know, renewal is refused. The pull then ends as
    // signed out and sync is no longer available.
    TarvikKeychain::set("unknown", "supabase.refresh");
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { sync.pull(); })->kind(), TarvikChatSyncError::Kind::signedOut);
    EXPECT_FALSE(TarvikChatSync::isAvailable());
}

TEST_F(ChatSyncTest, RowsAndAnswersAreReadLeniently)
{
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    LoopbackServer stand;
    // A GET returns three rows: one with a null platform and a broken document, one with an
    // unreadable id, and one with an unreadable time. Other methods are refused with 403.
    stand.handle("/rest/v1/chats", [&](const LoopbackServer::Received& request) -> LoopbackReply {
        if (request.method == "GET")
            return {.body = R"([{"id":")" + id + R"(","updated_at":"2025-01-02T03:04:05.250Z","platform":null,
                                "document":"not base64!"},{"id":"nope"},{"id":")" +
                            id + R"(","is_pinned":true,"tool":"draw","updated_at":"yesterday"}])"};
        return {.status = 403, .body = R"({"message":"Not yours."})"};
    });
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    TarvikSupabaseSession::store("access", std::nullopt);
    const auto chats = sync.pull();
    // The first and third rows share an id and both stay, so pull doesn't merge duplicates.
    ASSERT_EQ(chats.size(), 2u) << "the row without a readable id is skipped";
    // A null platform reads as "ios", and a document that isn't base64 is dropped without losing
    // the row.
    EXPECT_EQ(chats[0].platform, "ios");
    EXPECT_FALSE(chats[0].document);
    // 03:04:05.250 on 2 January 2025 UTC is 1'735'787'045.25 seconds, so fractions of a second are
    // kept.
    EXPECT_DOUBLE_EQ(chats[0].updatedAt.unixSeconds(), Date::fromUnix(1'735'787'045.25).unixSeconds());
    EXPECT_TRUE(chats[1].isPinned);
    EXPECT_EQ(chats[1].tool, "draw");
    EXPECT_LT(chats[1].updatedAt, chats[0].updatedAt) << "an unreadable time is the distant past";
    EXPECT_EQ(stand.requests()[0].target, "/rest/v1/chats?select=%2A&order=updated_at.desc");

    const Uuid uuid = *Uuid::parse(id);
    EXPECT_FALSE(sync.deleteChat(uuid));
    // The id arrived in upper case but is sent in lower case, both in this filter and in the
    // pushed body below.
    EXPECT_EQ(stand.requests().back().target, "/rest/v1/chats?id=eq.e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_FALSE(sync.push(chats[0]));
    const json::Value pushed = json::parse(stand.requests().back().body);
    EXPECT_EQ(pushed[0]["id"], "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_TRUE(pushed[0]["transcript"].is_null() && pushed[0]["document"].is_null());
    // Asks the server to merge a row whose key exists already, which is what lets a second push
    // update a chat instead of failing.
    EXPECT_EQ(stand.requests().back().header("prefer"), "resolution=merge-duplicates,return=minimal");

    // An object, a list of numbers and plain text are all wrong shapes for the whole answer, so
    // pull throws instead of returning an empty list.
    for (const char* answer : {R"({"rows":[]})", "[1,2]", "not json"}) {
        stand.reply("/rest/v1/chats", {.body = answer});
        EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { sync.pull(); })->text(), TarvikL10n::s("sync.failed")) << answer;
    }
    // A message in the error body is shown as it is; without one, as with the 500 below, the
    // general text is used.
    stand.reply("/rest/v1/chats", {.status = 403, .body = R"({"message":"Not yours."})"});
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { sync.pull(); })->text(), "Not yours.");
    stand.reply("/rest/v1/chats", {.status = 500});
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { sync.pull(); })->text(), TarvikL10n::s("sync.failed"));

    // Counted before the token is removed, to prove that the failing pull sends no request.
    const std::size_t sent = stand.requests().size();
    TarvikKeychain::remove("supabase.access");
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { sync.pull(); })->kind(), TarvikChatSyncError::Kind::signedOut);
    EXPECT_EQ(stand.requests().size(), sent) << "nothing is sent without a token";
}

} // namespace tarvik::testing
