#pragma once

#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

// What "done" means for a unit of work: outcomes that must hold and outcomes that must not
// happen, each marked yes, no or not yet checked by whoever checks the work.
struct TarvikDoneCriteria {
    struct Condition {
        std::string id;
        std::string text;
        // Unset until someone marks it. On a must-not condition, yes means the forbidden
        // outcome happened.
        std::optional<bool> met;
        std::vector<std::string> evidence;

        friend bool operator==(const Condition&, const Condition&) = default;
    };

    std::vector<Condition> must;
    std::vector<Condition> mustNot;

    // The must list followed by the must-not list.
    std::vector<Condition> all() const;
    bool isSatisfied() const;
    // Must conditions marked no, then must-not conditions marked yes.
    std::vector<Condition> failing() const;
    // The conditions of `all` that nobody has marked.
    std::vector<Condition> unchecked() const;
    // The work state the marks suggest.
    TarvikWorkState verdict() const;

    friend bool operator==(const TarvikDoneCriteria&, const TarvikDoneCriteria&) = default;
};

template <>
struct tarvik::json::Coding<TarvikDoneCriteria::Condition> {
    static Value encode(const TarvikDoneCriteria::Condition& value);
    static TarvikDoneCriteria::Condition decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikDoneCriteria> {
    static Value encode(const TarvikDoneCriteria& value);
    static TarvikDoneCriteria decode(const Value& value, const Path& path);
};
