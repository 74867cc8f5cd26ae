#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikKit/Team/Capability.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The enforceable part of an article.
struct TarvikArticleRule {
    // A request for the capability needs a person's approval, even when the grant allows it.
    struct RequireApproval {
        static constexpr std::string_view caseName = "requireApproval";
        TarvikCapability capability;
        friend bool operator==(const RequireApproval&, const RequireApproval&) = default;
    };
    // A request for the capability is refused.
    struct Forbid {
        static constexpr std::string_view caseName = "forbid";
        TarvikCapability capability;
        friend bool operator==(const Forbid&, const Forbid&) = default;
    };
    // A request for the capability needs a review by an agent of the role.
    struct RequireReview {
        static constexpr std::string_view caseName = "requireReview";
        TarvikAgentRole role;
        TarvikCapability capability;
        friend bool operator==(const RequireReview&, const RequireReview&) = default;
    };

    std::variant<RequireApproval, Forbid, RequireReview> value;

    friend bool operator==(const TarvikArticleRule&, const TarvikArticleRule&) = default;
};

// One article: a sentence for people and, where it can be enforced, a rule.
struct TarvikArticle {
    std::string id;
    std::string text;
    std::optional<TarvikArticleRule> rule;

    friend bool operator==(const TarvikArticle&, const TarvikArticle&) = default;
};

// The charter governing a room's team agents; the articles in their order of precedence.
struct TarvikConstitution {
    std::vector<TarvikArticle> articles;

    static const TarvikConstitution& standard();

    friend bool operator==(const TarvikConstitution&, const TarvikConstitution&) = default;
};

template <>
struct tarvik::json::Coding<TarvikArticleRule::RequireApproval> {
    static Value encode(const TarvikArticleRule::RequireApproval& value);
    static TarvikArticleRule::RequireApproval decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikArticleRule::Forbid> {
    static Value encode(const TarvikArticleRule::Forbid& value);
    static TarvikArticleRule::Forbid decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikArticleRule::RequireReview> {
    static Value encode(const TarvikArticleRule::RequireReview& value);
    static TarvikArticleRule::RequireReview decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikArticleRule> {
    static Value encode(const TarvikArticleRule& value);
    static TarvikArticleRule decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikArticle> {
    static Value encode(const TarvikArticle& value);
    static TarvikArticle decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikConstitution> {
    static Value encode(const TarvikConstitution& value);
    static TarvikConstitution decode(const Value& value, const Path& path);
};
