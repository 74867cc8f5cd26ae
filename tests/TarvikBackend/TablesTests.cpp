#include "BackendSupport/BackendFixture.hpp"

namespace tarvik::testing {
namespace {

constexpr const char* chatID = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
constexpr const char* chatIDLower = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";

json::Value chatRow(const std::string& id, const std::string& title, const std::string& updated)
{
    return {{"id", id},           {"title", title},        {"time_label", "now"},
            {"is_pinned", false}, {"platform", "ios"},     {"updated_at", updated},
            {"tool", nullptr},    {"transcript", nullptr}, {"document", nullptr}};
}

class TablesTest : public BackendFixture {
protected:
    void SetUp() override
    {
        start();
        ada = signIn("ada@example.org");
        bob = signIn("bob@example.org");
    }

    http::Response push(const SignedIn& who, const json::Value& row)
    {
        return call("POST", "/rest/v1/chats", json::dump(json::Value::array({row})), who.access,
                    {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
    json::Value pull(const SignedIn& who, const std::string& query = "?select=*&order=updated_at.desc")
    {
        const auto answer = call("GET", "/rest/v1/chats" + query, {}, who.access);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }

    SignedIn ada;
    SignedIn bob;
};

TEST_F(TablesTest, ChatsArePushedMergedPulledNewestFirstAndDeleted)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "first", "2025-03-01T10:00:00Z")).status, 201);
    ASSERT_EQ(push(ada, chatRow("00000000-0000-4000-8000-000000000001", "older", "2025-02-01T10:00:00Z")).status, 201);
    ASSERT_EQ(push(ada, chatRow(chatIDLower, "renamed", "2025-03-02T10:00:00Z")).status, 201);

    const json::Value rows = pull(ada);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("id"), chatIDLower);
    EXPECT_EQ(rows[0].at("title"), "renamed");
    EXPECT_EQ(rows[0].at("is_pinned"), false);
    EXPECT_TRUE(rows[0].at("transcript").is_null());
    EXPECT_EQ(rows[1].at("title"), "older");
    EXPECT_FALSE(rows[0].contains("user_id")) << "no owner column is exposed";

    const auto removed = call("DELETE", "/rest/v1/chats?id=eq." + std::string(chatIDLower), {}, ada.access,
                              {{"Prefer", "return=minimal"}});
    EXPECT_EQ(removed.status, 204);
    EXPECT_EQ(pull(ada).size(), 1u);
}

TEST_F(TablesTest, AnInsertWithoutMergeDoesNotOverwrite)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "first", "2025-03-01T10:00:00Z")).status, 201);
    const auto again = call("POST", "/rest/v1/chats", json::dump(chatRow(chatID, "second", "2025-03-02T10:00:00Z")),
                            ada.access);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(pull(ada)[0].at("title"), "first");
}

TEST_F(TablesTest, NoUserReadsWritesOrDeletesAnotherUsersRows)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "ada's", "2025-03-01T10:00:00Z")).status, 201);

    EXPECT_TRUE(pull(bob).empty());
    EXPECT_TRUE(pull(bob, "?select=*&id=eq." + std::string(chatIDLower)).empty());
    // Bob's upsert with Ada's id makes a row of Bob's own; Bob's delete by that id removes only it.
    ASSERT_EQ(push(bob, chatRow(chatID, "bob's", "2025-03-05T10:00:00Z")).status, 201);
    ASSERT_EQ(call("DELETE", "/rest/v1/chats?id=eq." + std::string(chatIDLower), {}, bob.access).status, 204);
    // A row naming an owner is refused rather than trusted.
    json::Value withOwner = chatRow(chatID, "bob's", "2025-03-05T10:00:00Z");
    withOwner["user_id"] = ada.userID;
    EXPECT_EQ(push(bob, withOwner).status, 400);

    const json::Value adas = pull(ada);
    ASSERT_EQ(adas.size(), 1u);
    EXPECT_EQ(adas[0].at("title"), "ada's");
    EXPECT_TRUE(pull(bob).empty());
}

TEST_F(TablesTest, FiltersAndValuesCarryingSqlAreRefusedOrTakenAsText)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "x'); DROP TABLE chats; --", "2025-03-01T10:00:00Z")).status, 201);
    const char* refused[] = {
        "?select=id%3BDROP%20TABLE%20chats",
        "?select=*&order=updated_at%3BDELETE%20FROM%20chats",
        "?select=*&order=updated_at.sideways",
        "?select=*&user_id=eq.",
        "?select=*&title=like.%25",
        "?select=*&limit=1%20OR%201=1",
        "?select=(SELECT%20email%20FROM%20users)",
    };
    for (const char* query : refused) {
        const auto answer = call("GET", std::string("/rest/v1/chats") + query, {}, ada.access);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_TRUE(json::parse(answer.body).contains("message")) << query;
    }
    EXPECT_TRUE(pull(bob, "?select=*&title=eq.x%27%20OR%20%271%27%3D%271").empty());
    const json::Value rows = pull(ada);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("title"), "x'); DROP TABLE chats; --");
}

TEST_F(TablesTest, ANewAccountHasFiftyCreditsAndCannotWriteItsWallet)
{
    const auto wallet = call("GET", "/rest/v1/wallets?select=credits&limit=1", {}, ada.access);
    ASSERT_EQ(wallet.status, 200);
    EXPECT_EQ(json::parse(wallet.body), json::parse(R"([{"credits":50}])"));
    EXPECT_EQ(wallet.header("X-Tarvik-Credits"), "50");
    const auto entries = call(
        "GET", "/rest/v1/credit_entries?select=id,delta,reason,model,created_at&order=created_at.desc&limit=500", {},
        ada.access);
    EXPECT_EQ(json::parse(entries.body), json::Value::array());

    EXPECT_EQ(call("POST", "/rest/v1/wallets", R"([{"credits": 100000}])", ada.access).status, 403);
    EXPECT_EQ(call("DELETE", "/rest/v1/credit_entries", {}, ada.access).status, 403);
    EXPECT_EQ(call("GET", "/rest/v1/users?select=*", {}, ada.access).status, 404);
    EXPECT_EQ(call("GET", "/rest/v1/chats?select=*", {}, "").status, 401);
}

TEST_F(TablesTest, DeletingTheAccountRemovesItsRowsAndSessions)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "ada's", "2025-03-01T10:00:00Z")).status, 201);
    ASSERT_EQ(push(bob, chatRow(chatID, "bob's", "2025-03-01T10:00:00Z")).status, 201);

    ASSERT_EQ(call("POST", "/functions/v1/account", {}, ada.access).status, 200);
    EXPECT_EQ(call("GET", "/rest/v1/chats?select=*", {}, ada.access).status, 401);
    EXPECT_EQ(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", ada.refresh}}).status, 400);
    EXPECT_EQ(pull(bob).size(), 1u);

    const SignedIn again = signIn("ada@example.org");
    EXPECT_TRUE(pull(again).empty());
    EXPECT_EQ(call("GET", "/rest/v1/wallets?select=credits", {}, again.access).header("X-Tarvik-Credits"), "50");
}

} // namespace
} // namespace tarvik::testing
