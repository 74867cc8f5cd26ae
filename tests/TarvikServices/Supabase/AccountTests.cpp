/*
 * Tests the account value, its stored record and the welcome notice that goes with it. Saving an
 * account writes the record to the user defaults and may post a notice to /api/welcome from the
 * background, which the fixture's loopback server collects. The strict reading tests go round the
 * store and write raw JSON into the defaults, then load it. Each fixture test has its own home and
 * server.
 */
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Supabase/Account.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include <gtest/gtest.h>

namespace tarvik::testing {

// Initials come from the first letters of at most two words, split at spaces: "  one   two  three
// " gives "OT". Hyphens and tabs don't split, so "north\tstar" gives just "N". Without a name the
// e-mail address stands in for both results. The display name is returned as stored, spaces
// included.
TEST(Account, InitialsAndDisplayName)
{
    const struct {
        const char* name;
        const char* email;
        const char* initials;
        const char* displayName;
    } cases[] = {
        {"north star", "", "NS", "north star"},
        {"north-west star", "", "NS", "north-west star"},
        {"north", "", "N", "north"},
        {"  one   two  three ", "", "OT", "  one   two  three "},
        {"north\tstar", "", "N", "north\tstar"},
        {"", "ada@example.org", "A", "ada@example.org"},
        {"", "", "", ""},
        {"élan über", "", "ÉÜ", "élan über"},
    };
    for (const auto& example : cases) {
        const TarvikAccount account{TarvikAuthProvider::email, "id", example.name, example.email, std::nullopt, ""};
        EXPECT_EQ(account.initials(), example.initials) << example.name;
        EXPECT_EQ(account.displayName(), example.displayName) << example.name;
    }
}

// Collects welcome notices in memory. The order of members matters: backend takes its address from
// welcomes, so welcomes has to be constructed first.
class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        welcomes.handle("/api/welcome", [this](const LoopbackServer::Received& request) {
            // The handler and the waiting test run on different threads, so received is touched
            // under the lock.
            std::lock_guard lock(mutex);
            received.push_back(json::parse(request.body));
            arrived.notify_all();
            return LoopbackReply{};
        });
    }

    // Waits for the notice the store sends without waiting itself.
    std::vector<json::Value> welcomesAfter(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // Gives up after ten seconds and returns whatever has arrived, so callers must check the
        // size themselves.
        arrived.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() >= count; });
        return received;
    }

    static TarvikAccount account(const std::string& email)
    {
        return TarvikAccount::make(TarvikAuthProvider::email, "user-1", "Ada", email, std::nullopt, "");
    }

    TarvikHome home;
    LoopbackServer welcomes;
    ScopedEnvironment backend{"TARVIK_BACKEND_URL", welcomes.url("")};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<json::Value> received;
};

// A notice goes out when an account is saved while none is stored, its address is usable and that
// address hasn't been welcomed before. Of the five saves with an account, two meet this: the first
// for ada and the one for cy.
TEST_F(AccountStoreTest, AStoredRecordSurvivesAndItsAddressIsWelcomedOnce)
{
    // The spaces around the address check that the notice and the welcomed list get it trimmed, so
    // the later save without spaces counts as the same address.
    TarvikAccount first = account(" ada@example.org ");
    first.pictureURL = "https://example.org/ada.png";
    TarvikAccountStore::save(first);
    EXPECT_EQ(TarvikAccountStore::load(), first);
    // No notice for bob, because ada's record is still stored when this one replaces it.
    TarvikAccountStore::save(account("bob@example.org"));
    TarvikAccountStore::save(std::nullopt);
    EXPECT_FALSE(TarvikAccountStore::load());
    // The store is empty again, but ada is already on the welcomed list.
    TarvikAccountStore::save(account("ada@example.org"));
    TarvikAccountStore::save(std::nullopt);
    TarvikAccountStore::save(account("no address"));
    TarvikAccountStore::save(std::nullopt);
    TarvikAccountStore::save(account("cy@example.org"));

    // The notices travel side by side, so they may arrive in either order.
    auto sent = welcomesAfter(2);
    ASSERT_EQ(sent.size(), 2u);
    // Puts ada before cy whatever the order of arrival, so the indexes below are fixed.
    std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a["email"] < b["email"]; });
    EXPECT_EQ(sent[0], json::parse(R"({"email":"ada@example.org","name":"Ada"})"));
    EXPECT_EQ(sent[1]["email"], "cy@example.org");
    // This list follows the order of saving, and neither bob nor the text without an address is on
    // it.
    EXPECT_EQ(UserDefaults::standard()->stringArray("tarvik.account.welcomed"),
              (std::vector<std::string>{"ada@example.org", "cy@example.org"}));
}

TEST_F(AccountStoreTest, StoredRecordsAreReadStrictly)
{
    const auto loaded = [](const char* stored) {
        // Writes past the store, so records can be tried that save wouldn't produce.
        UserDefaults::standard()->setValue("tarvik.account", json::parse(stored));
        return TarvikAccountStore::load();
    };
    const auto read = loaded(R"({"provider":"email","userID":"u","name":"","email":"e","handle":"@Keep"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->handle, "@Keep") << "a stored handle is kept exactly";
    EXPECT_FALSE(read->pictureURL);
    // An explicit null picture is accepted just like a missing one.
    EXPECT_TRUE(loaded(R"({"provider":"google","userID":"u","name":"","email":"e","handle":"","pictureURL":null})"));
    // One bad field rejects the whole record: a missing handle, an unknown provider, or a picture
    // that isn't a valid address.
    for (const char* unreadable :
         {R"({"provider":"google","userID":"u","name":"","email":"e"})",
          R"({"provider":"github","userID":"u","name":"","email":"e","handle":""})",
          R"({"provider":"google","userID":"u","name":"","email":"e","handle":"","pictureURL":"not an address"})"})
        EXPECT_FALSE(loaded(unreadable)) << unreadable;
}

} // namespace tarvik::testing
