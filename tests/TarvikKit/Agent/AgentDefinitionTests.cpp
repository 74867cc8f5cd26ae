/*
 * Pins the JSON form, the defaults and the small rules of agent definitions and of the capability
 * grants and model choices they carry. The kit helpers do the conversion: read decodes text,
 * readFailure hands back the decode error so its path or kind can be compared, and write yields a
 * JSON value. Optional fields that are absent or null fall back to defaults, whereas a present
 * value of the wrong type or with an unknown name fails the whole read.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"

#include "../KitTesting.hpp"

namespace {

using ErrorKind = tarvik::json::DecodeError::Kind;

TEST(AgentDefinition, OnlyIdAndNameAreRequired)
{
    const auto d = kit::read<TarvikAgentDefinition>(R"({"id":"scout","name":"Scout","model":null,"role":null})");
    TarvikAgentDefinition expected;
    expected.id = "scout";
    expected.name = "Scout";
    EXPECT_EQ(d, expected);
    // Comparing with a default-built object would pass whatever the defaults were, so the values
    // themselves are pinned here.
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(d.origin, TarvikAgentOrigin::builtIn);
    EXPECT_EQ(d.domain, TarvikDomain::custom);
    EXPECT_EQ(d.grant, TarvikCapabilityGrant::readOnly());
    EXPECT_EQ(d.autonomy, TarvikAutonomy::suggest);
    EXPECT_EQ(d.maxDepth, 2);
    EXPECT_FALSE(d.model);
}

TEST(AgentDefinition, PresentValuesOfTheWrongKindFailTheWholeDefinition)
{
    // Each text has one fault, and the path must lead to it: nested objects add a dotted step, as
    // in grant.git, and map entries add their key, as in skillNotes.s. A missing key is reported
    // under its own path, so a model without locked gives model.locked. Null is no way out for a
    // required field, as the name case shows.
    const std::vector<std::pair<const char*, std::string>> cases{
        {R"({"name":"x"})", "id"},
        {R"({"id":"a","name":null})", "name"},
        {R"({"id":"a","name":"x","domain":"Development"})", "domain"},
        {R"({"id":"a","name":"x","autonomy":"boss"})", "autonomy"},
        {R"({"id":"a","name":"x","version":"2"})", "version"},
        {R"({"id":"a","name":"x","grant":{"git":"yes"}})", "grant.git"},
        {R"({"id":"a","name":"x","model":{"provider":"p","model":"m"}})", "model.locked"},
        {R"({"id":"a","name":"x","skillNotes":{"s":1}})", "skillNotes.s"},
    };
    for (const auto& [text, path] : cases)
        EXPECT_EQ(kit::readFailure<TarvikAgentDefinition>(text).path, path) << text;
}

TEST(AgentDefinition, GrantReadsLenientlyAndAlwaysWritesEveryFlag)
{
    // An absent readFiles reads as true and other absent flags as false. Empty JSON therefore
    // differs from a default-built grant, which has readFiles off and is matched only when the
    // text turns that flag off.
    EXPECT_EQ(kit::read<TarvikCapabilityGrant>("{}"), TarvikCapabilityGrant::readOnly());
    EXPECT_EQ(kit::read<TarvikCapabilityGrant>(R"({"readFiles":false})"), TarvikCapabilityGrant{});
    EXPECT_EQ(kit::read<TarvikCapabilityGrant>(R"({"writeFiles":true})"),
              (TarvikCapabilityGrant{.readFiles = true, .writeFiles = true}));
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikCapabilityGrant::researcher())),
              R"({"readFiles":true,"writeFiles":false,"deleteFiles":false,"runCommands":false,"network":true,)"
              R"("git":false,"installPackages":false,"secrets":false})");
}

TEST(AgentDefinition, WritesEveryKeyButAnAbsentModelAndRoundTrips)
{
    // Values are chosen away from the defaults, such as version 3 instead of 1, so that a field
    // lost in the round trip shows up as a difference.
    TarvikAgentDefinition d{"lens",
                            3,
                            TarvikAgentOrigin::dynamic,
                            TarvikDomain::research,
                            "Lens",
                            "Researcher",
                            "Finds sources",
                            "Answer with sources",
                            {"desk research"},
                            {"a", "b"},
                            {{"b", "x"}, {"c", "y"}},
                            {"r1"},
                            TarvikCapabilityGrant::researcher(),
                            TarvikAutonomy::execute,
                            std::nullopt,
                            1,
                            4};
    const auto json = kit::write(d);
    // The definition has 17 fields; with no model set, 16 keys remain.
    EXPECT_EQ(json.size(), 16u);
    EXPECT_FALSE(json.contains("model"));
    EXPECT_EQ(json["origin"], "dynamic");
    EXPECT_EQ(kit::roundTrip(d), d);

    d.model = TarvikModelChoice{"anthropic", "claude", std::nullopt, true};
    // The choice has no effort, and that key is left out instead of being written as null.
    EXPECT_EQ(tarvik::json::dump(kit::write(d)["model"]), R"({"provider":"anthropic","model":"claude","locked":true})");
    EXPECT_EQ(kit::roundTrip(d), d);

    TarvikAgentDefinition deeper = d;
    // Nothing else differs, so this fails if equality stops looking at maxDepth.
    deeper.maxDepth = 5;
    EXPECT_NE(deeper, d);
}

TEST(AgentDefinition, ClaimsAndDescribedSkills)
{
    TarvikAgentDefinition d;
    d.capabilities = {"desk research"};
    // Case is ignored, but the whole text must match: a part of it fails, and a leading space is
    // not trimmed away.
    EXPECT_TRUE(d.claims("DESK RESEARCH"));
    EXPECT_FALSE(d.claims("desk"));
    EXPECT_FALSE(d.claims(" desk research"));

    d.skills = {"a", "b"};
    d.skillNotes = {{"b", "x"}, {"c", "y"}};
    using Described = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The order follows skills. "a" has no note and gets an empty one, while the note for "c" is
    // dropped because no such skill is listed.
    EXPECT_EQ(d.describedSkills(), (Described{{"a", std::nullopt}, {"b", "x"}}));
}

TEST(CapabilityGrant, PresetsNarrowingAndCovering)
{
    // The researcher grant holds readFiles and network; narrowing the builder preset by it leaves
    // readFiles alone.
    EXPECT_EQ(TarvikCapabilityGrant::builder().narrowed(TarvikCapabilityGrant::researcher()),
              TarvikCapabilityGrant::readOnly());
    // Covering has a direction: the wider grant covers the narrower one and not the reverse. Two
    // empty grants still cover each other.
    EXPECT_TRUE(TarvikCapabilityGrant::researcher().covers(TarvikCapabilityGrant::readOnly()));
    EXPECT_FALSE(TarvikCapabilityGrant::readOnly().covers(TarvikCapabilityGrant::researcher()));
    EXPECT_TRUE(TarvikCapabilityGrant{}.covers(TarvikCapabilityGrant{}));
}

TEST(ModelChoice, SubstitutingLabelAndStrictReading)
{
    const TarvikModelChoice locked{"openai", "gpt", "high", true};
    // A locked choice answers with nothing when asked for another provider and model, so callers
    // must handle an empty result. Inheriting it gives back an equal choice, lock included.
    EXPECT_FALSE(locked.substituting("x", "y", std::nullopt));
    EXPECT_EQ(locked.inherited(), locked);
    const TarvikModelChoice open{"openai", "gpt", "high", false};
    EXPECT_EQ(open.substituting("openai", "gpt", "high"), open);
    // The label joins model and effort with a middle dot and leaves the provider out. Without an
    // effort the model stands alone, with no trailing dot.
    EXPECT_EQ(locked.label(), "gpt \u00B7 high");
    EXPECT_EQ((TarvikModelChoice{"p", "m", std::nullopt, false}.label()), "m");

    EXPECT_FALSE(kit::write(TarvikModelChoice{"p", "m", std::nullopt, false}).contains("effort"));
    EXPECT_EQ(kit::read<TarvikModelChoice>(R"({"provider":"p","model":"m","locked":false,"effort":null})").effort,
              std::nullopt);
    // The missing key here is model. Unlike effort, which may be absent or null, it has no
    // fallback.
    EXPECT_EQ(kit::readFailure<TarvikModelChoice>(R"({"provider":"p","locked":false})").kind, ErrorKind::keyNotFound);
}

TEST(AgentEnumerations, RawNamesAndOrder)
{
    // Autonomy levels are compared by rank, so reordering the enumeration would change what these
    // comparisons mean.
    EXPECT_LT(TarvikAutonomy::observe, TarvikAutonomy::suggest);
    EXPECT_LT(TarvikAutonomy::execute, TarvikAutonomy::autonomous);
    // Raw names match by exact case, and an unknown one gives an empty result instead of throwing.
    EXPECT_EQ(tarvik::enumFromRawName<TarvikDomain>("Development"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikAgentOrigin>("builtIn"), TarvikAgentOrigin::builtIn);
    EXPECT_EQ(title(TarvikDomain::research), "Research & Education");
    EXPECT_EQ(blurb(TarvikDomain::custom), "Agents you made.");
}

} // namespace
