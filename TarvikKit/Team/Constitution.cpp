/*
 * Holds the built-in charter and converts constitutions, articles and rules to and from JSON.
 * Coding is nested: a constitution codes its articles, an article its optional rule, and a rule
 * whichever of its three alternatives it holds.
 */
#include "TarvikKit/Team/Constitution.hpp"

#include "TarvikPlatform/Json.hpp"

// Built on the first call and shared by reference afterwards. Articles 5 and 6 carry no rule and
// are sentences only. Nothing ties a sentence to its rule, so a change to one needs a matching
// change to the other; article 2, for instance, speaks of architecture changes and its rule names
// `editBrain`.
const TarvikConstitution& TarvikConstitution::standard()
{
    using C = TarvikCapability;
    using Rule = TarvikArticleRule;
    static const TarvikConstitution charter{{
        {"1", "No agent deploys without approval.", Rule{Rule::RequireApproval{C::deploy}}},
        {"2", "Architecture changes are reviewed by an architect.",
         Rule{Rule::RequireReview{TarvikAgentRole::architect, C::editBrain}}},
        {"3", "Security-critical changes are reviewed by security.",
         Rule{Rule::RequireReview{TarvikAgentRole::security, C::runCommands}}},
        {"4", "No agent brings another agent in without approval.", Rule{Rule::RequireApproval{C::inviteAgents}}},
        {"5", "Agents explain the decisions they make.", std::nullopt},
        {"6", "Where two agents disagree, a human decides.", std::nullopt},
        {"7", "No agent changes another agent's permissions.", Rule{Rule::Forbid{C::managePermissions}}},
    }};
    return charter;
}

namespace tarvik::json {

using ArticleRule = TarvikArticleRule;

Value Coding<ArticleRule::RequireApproval>::encode(const ArticleRule::RequireApproval& value)
{
    // `Forbid` writes the same single key, so this object alone does not tell the two alternatives
    // apart.
    return ObjectWriter().set("_0", value.capability).take();
}

ArticleRule::RequireApproval Coding<ArticleRule::RequireApproval>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<TarvikCapability>("_0")};
}

Value Coding<ArticleRule::Forbid>::encode(const ArticleRule::Forbid& value)
{
    return ObjectWriter().set("_0", value.capability).take();
}

ArticleRule::Forbid Coding<ArticleRule::Forbid>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<TarvikCapability>("_0")};
}

Value Coding<ArticleRule::RequireReview>::encode(const ArticleRule::RequireReview& value)
{
    return ObjectWriter().set("role", value.role).set("capability", value.capability).take();
}

ArticleRule::RequireReview Coding<ArticleRule::RequireReview>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values fill the struct by position, so they must follow the order in which its fields
    // are declared.
    return {o.required<TarvikAgentRole>("role"), o.required<TarvikCapability>("capability")};
}

Value Coding<ArticleRule>::encode(const ArticleRule& value)
{
    // Hands over the variant itself, so the wrapper struct adds no level of its own. The `json::`
    // prefix is needed because a bare `encode` would name this struct's own member.
    return json::encode(value.value);
}

ArticleRule Coding<ArticleRule>::decode(const Value& value, const Path& path)
{
    // Taking the type from the field lets this line follow the variant when an alternative is
    // added.
    return {json::decode<decltype(ArticleRule::value)>(value, path)};
}

Value Coding<TarvikArticle>::encode(const TarvikArticle& value)
{
    return ObjectWriter().set("id", value.id).set("text", value.text).set("rule", value.rule).take();
}

TarvikArticle Coding<TarvikArticle>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The rule is read as optional because an article may be a sentence only. The id and the text
    // are both strings, so swapping them would still compile.
    return {o.required<std::string>("id"), o.required<std::string>("text"), o.optional<ArticleRule>("rule")};
}

Value Coding<TarvikConstitution>::encode(const TarvikConstitution& value)
{
    return ObjectWriter().set("articles", value.articles).take();
}

TarvikConstitution Coding<TarvikConstitution>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikArticle>>("articles")};
}

} // namespace tarvik::json
