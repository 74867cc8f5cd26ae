/*
 * Checks the standard charter and the JSON form of its rules. An article has an id, a text and an
 * optional rule, and a rule is one of several alternatives, stored as an object whose single key
 * names the alternative. Most of the cases probe the edges of that form: no rule, no known key,
 * two at once, or a key with an unknown value.
 */
#include "TarvikKit/Team/Constitution.hpp"

#include "../KitTesting.hpp"

#include <nlohmann/json.hpp>

namespace {

using Rule = TarvikArticleRule;

TEST(Constitution, StandardCharter)
{
    const auto& articles = TarvikConstitution::standard().articles;
    // Stops the test on a wrong count, since the lines below index up to 6.
    ASSERT_EQ(articles.size(), 7u);
    EXPECT_EQ(articles[0], (TarvikArticle{"1", "No agent deploys without approval.",
                                          Rule{Rule::RequireApproval{TarvikCapability::deploy}}}));
    EXPECT_EQ(articles[2].rule, (Rule{Rule::RequireReview{TarvikAgentRole::security, TarvikCapability::runCommands}}));
    // These two articles are text only. They have no rule that code could apply.
    EXPECT_EQ(articles[4].rule, std::nullopt);
    EXPECT_EQ(articles[5].rule, std::nullopt);
    EXPECT_EQ(articles[6].rule, (Rule{Rule::Forbid{TarvikCapability::managePermissions}}));
}

TEST(Constitution, JsonForms)
{
    EXPECT_EQ(kit::roundTrip(TarvikConstitution::standard()), TarvikConstitution::standard());
    const auto written = kit::write(TarvikConstitution::standard());
    // An alternative with one unnamed value stores it under "_0", while one with two stores them
    // under their field names. Stored charters depend on these keys, so renaming them would make
    // existing files unreadable.
    EXPECT_EQ(written["articles"][0]["rule"], nlohmann::ordered_json::parse(R"({"requireApproval":{"_0":"deploy"}})"));
    EXPECT_EQ(written["articles"][1]["rule"],
              nlohmann::ordered_json::parse(R"({"requireReview":{"role":"architect","capability":"editBrain"}})"));
    EXPECT_FALSE(written["articles"][4].contains("rule"));

    // Writing leaves an absent rule out, but reading also accepts an explicit null and gives the
    // same article.
    EXPECT_EQ(kit::read<TarvikArticle>(R"({"id":"9","text":"t","rule":null})"),
              (TarvikArticle{"9", "t", std::nullopt}));
    // Only keys that name an alternative are counted, so the stray "note" neither fails the read
    // nor counts as a second rule.
    EXPECT_EQ(kit::read<Rule>(R"({"requireReview":{"role":"security","capability":"runCommands"},"note":1})"),
              (Rule{Rule::RequireReview{TarvikAgentRole::security, TarvikCapability::runCommands}}));

    // Two known keys and none at all give the same message, because the check is for exactly one.
    const std::vector<std::pair<std::string, std::string>> broken{
        {R"({"articles":[{"id":"1","text":"t","rule":{"forbid":{"_0":"deploy"},"requireApproval":{"_0":"deploy"}}}]})",
         "Invalid number of keys found, expected one."},
        {R"({"articles":[{"id":"1","text":"t","rule":{}}]})", "Invalid number of keys found, expected one."},
    };
    for (const auto& [text, detail] : broken) {
        const auto error = kit::readFailure<TarvikConstitution>(text);
        EXPECT_EQ(error.kind, tarvik::json::DecodeError::Kind::typeMismatch) << text;
        EXPECT_EQ(error.detail, detail) << text;
    }
    // The form is right here but the capability is unknown, and that is reported as a different
    // kind of error from a wrong number of keys.
    EXPECT_EQ(
        kit::readFailure<TarvikConstitution>(R"({"articles":[{"id":"1","text":"t","rule":{"forbid":{"_0":"fly"}}}]})")
            .kind,
        tarvik::json::DecodeError::Kind::dataCorrupted);
    EXPECT_EQ(kit::readFailure<TarvikConstitution>(R"({"articles":[{"text":"t"}]})").path, "articles[0].id");

    // The same articles in another order are not the same charter: equality goes by position.
    TarvikConstitution reversed = TarvikConstitution::standard();
    std::reverse(reversed.articles.begin(), reversed.articles.end());
    EXPECT_NE(reversed, TarvikConstitution::standard());
}

} // namespace
