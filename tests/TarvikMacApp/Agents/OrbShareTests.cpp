/*
 * Tests how an agent definition travels in a link and what comes back out of it. A definition is
 * cut to its shareable form, carried as Base64-encoded JSON in the "d" query item, and read back
 * with its grant narrowed. The payload helper encodes raw JSON the same way, so the later tests
 * can hand the reader contents that pairCoder's own link would not hold.
 */
#include "TarvikKit/AgentStore/Store.hpp"
#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// All eight capabilities are granted, more than the agent may have after reading, so a round trip
// that left the grant alone would fail. The ü in the name makes the "n" item need
// percent-encoding.
TarvikAgentDefinition pairCoder()
{
    TarvikAgentDefinition definition;
    definition.id = "pair-coder";
    definition.origin = TarvikAgentOrigin::builtIn;
    definition.domain = TarvikDomain::development;
    definition.name = "Pair Coder ü";
    definition.skills = {"tests"};
    definition.grant = {true, true, true, true, true, true, true, true};
    definition.autonomy = TarvikAutonomy::autonomous;
    definition.model = TarvikModelChoice{"anthropic", "opus", std::nullopt, true};
    definition.maySpawn = 4;
    return definition;
}

// A "d" value for the JSON text, in the link's URL-safe form.
std::string payload(const std::string& json)
{
    std::string encoded = tarvik::base64Encode(json);
    std::ranges::replace(encoded, '+', '-');
    std::ranges::replace(encoded, '/', '_');
    std::erase(encoded, '=');
    return encoded;
}

TEST(OrbShare, ALinkReadsBackAsTheShareableFormHeldToWhatTheBuilderCouldGive)
{
    const auto link = TarvikOrbShare::link(pairCoder(), "https://viruviredaro.app");
    ASSERT_TRUE(link);
    // The space becomes %20 and ü its two UTF-8 bytes, %C3%BC. Since "d" comes last, the rest of
    // the link after this prefix is the payload alone.
    const std::string start = "https://viruviredaro.app/agent?n=Pair%20Coder%20%C3%BC&d=";
    ASSERT_TRUE(link->starts_with(start)) << *link;
    const std::string d = link->substr(start.size());
    EXPECT_TRUE(std::ranges::all_of(
        d, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }));

    auto expected = TarvikStore::shareable(pairCoder());
    // The development ceiling would allow deleting and the network; the builder's grant does not.
    expected.grant = TarvikCapabilityGrant::builder();
    EXPECT_EQ(TarvikOrbShare::agent(*link), expected);

    // "n" is only for people: a link without it, or with another, reads the same.
    EXPECT_EQ(TarvikOrbShare::agent("viruviredaro://agent?d=" + d), expected);
    // Reading goes by the "d" item even under another scheme and path; whether an address counts
    // as a share link is a separate question, which isShareLink answers.
    EXPECT_EQ(TarvikOrbShare::agent("file:///tmp/x?n=Someone&d=" + d), expected);

    EXPECT_FALSE(TarvikOrbShare::link(pairCoder(), "not an address"));
}

TEST(OrbShare, AGrantWiderThanItsDomainIsHeldToTheDomainsCeiling)
{
    // The text asks for all eight capabilities, yet an agent of the custom domain comes back with
    // the read-only grant.
    const std::string wide = R"({"id":"helper","name":"Helper","domain":"custom","grant":{"readFiles":true,)"
                             R"("writeFiles":true,"deleteFiles":true,"runCommands":true,"network":true,"git":true,)"
                             R"("installPackages":true,"secrets":true}})";
    const auto read = TarvikOrbShare::agent("viruviredaro://agent?d=" + payload(wide));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->grant, TarvikCapabilityGrant::readOnly());
    EXPECT_EQ(read->origin, TarvikAgentOrigin::user);
}

TEST(OrbShare, ReadingRefusesWhatALinkMayNotCarry)
{
    const std::string good = payload(R"({"id":"helper","name":"Helper"})");
    std::string deep = R"({"id":"helper","name":"Helper","extra":)";
    // Nine arrays inside the outer object make ten levels, and the brackets balance, so depth is
    // what gets this text refused.
    deep += std::string(9, '[') + std::string(9, ']') + "}";
    // With the '!' the text is 32 bytes long, two more than a multiple of three, so its Base64
    // ends in one '='.
    std::string padded = tarvik::base64Encode(std::string(R"({"id":"helper","name":"Helper!"})"));
    const std::string broken =
        "This agent link is damaged or incomplete, so no agent was added. Ask for the link again.";
    // The first "d" item decides: a good one reads despite a broken second, and a bad one is not
    // rescued by a good second. In the last row the name alone has maximumPayload characters, so
    // the payload is over the limit even before Base64 lengthens it.
    const struct {
        const char* what;
        std::string url;
        std::string refusal; // empty: the link reads
    } cases[] = {
        {"a plain link", "viruviredaro://agent?d=" + good, ""},
        {"standard Base64 with padding", "viruviredaro://agent?d=" + padded, ""},
        {"the first of two d items", "viruviredaro://agent?d=" + good + "&d=%%%", ""},
        {"a bad first d item", "viruviredaro://agent?d=!!!&d=" + good, broken},
        {"no query", "viruviredaro://agent", broken},
        {"no d item", "viruviredaro://agent?n=Helper", broken},
        {"a d item without a value", "viruviredaro://agent?d", broken},
        {"a d item named in capitals", "viruviredaro://agent?D=" + good, broken},
        {"a space inside the payload", "viruviredaro://agent?d=" + good.substr(0, 4) + "%20" + good.substr(4), broken},
        {"JSON without a name", "viruviredaro://agent?d=" + payload(R"({"id":"helper"})"), broken},
        {"a team agent's id", "viruviredaro://agent?d=" + payload(R"({"id":"forge","name":"Forge"})"),
         "This link claims to be \u201CForge\u201D, an agent that comes with ViruviRedaro, so it was not added."},
        {"the router's id", "viruviredaro://agent?d=" + payload(R"({"id":"orb","name":"Orb"})"),
         "This link claims to be \u201COrb\u201D, an agent that comes with ViruviRedaro, so it was not added."},
        {"a catalogue agent's id",
         "viruviredaro://agent?d=" + payload(R"({"id":"product-manager","name":"Product Manager"})"),
         "This link claims to be \u201CProduct Manager\u201D, an agent that comes with ViruviRedaro, so it was not "
         "added."},
        {"an id that climbs folders", "viruviredaro://agent?d=" + payload(R"({"id":"../x","name":"X"})"), broken},
        {"nesting too deep", "viruviredaro://agent?d=" + payload(deep),
         "This agent link nests its contents deeper than any agent needs, so it was not read."},
        {"a payload too long",
         "viruviredaro://agent?d=" +
             payload(R"({"id":"helper","name":")" + std::string(TarvikOrbShare::maximumPayload, 'a') + R"("})"),
         "This agent link is longer than any agent needs, so it was not read."},
    };
    for (const auto& c : cases) {
        const auto reading = TarvikOrbShare::read(c.url);
        // A reading holds either an agent or a refusal: the agent must be there exactly when the
        // expected refusal is empty.
        EXPECT_EQ(reading.agent.has_value(), c.refusal.empty()) << c.what;
        EXPECT_EQ(reading.refusal, c.refusal) << c.what;
    }
}

TEST(OrbShare, OnlyTheApplicationsAgentLinksAndTheMakersAgentPagesAreShareLinks)
{
    // Scheme, host and path must each match whole: a host that merely begins with the maker's,
    // plain http, and a path that only starts with "/agent" are all turned down.
    const std::pair<std::string, bool> cases[] = {
        {"viruviredaro://agent?d=abc", true},
        {std::string(TarvikOrbShare::site) + "/agent?n=A&d=abc", true},
        {"https://viruviredaro.app.example.com/agent?d=abc", false},
        {"https://example.com/agent?d=abc", false},
        {"http://viruviredaro.app/agent?d=abc", false},
        {"https://viruviredaro.app/agents?d=abc", false},
        {"viruviredaro://auth?code=1", false},
        {"not a link", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(TarvikOrbShare::isShareLink(url), expected) << url;
}

} // namespace
