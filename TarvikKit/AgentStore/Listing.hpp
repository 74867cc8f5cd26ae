#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <string>
#include <vector>

// An agent somebody published to the local agent store, with who published it, when, how often
// it was installed and what reviewers wrote about it.
struct TarvikListing {
    struct TarvikReview_ {
        tarvik::Uuid id;
        std::string account;
        std::int64_t stars = 1;
        std::string text;
        tarvik::Date at;
        // Whole days the reviewer had held the agent, and its completed runs, when writing.
        std::int64_t heldForDays = 0;
        std::int64_t completedRuns = 0;

        TarvikReview_() = default;
        // Stars outside 1 to 5 are brought into that range; reading a file keeps what it says.
        TarvikReview_(tarvik::Uuid id, std::string account, std::int64_t stars, std::string text, tarvik::Date at,
                      std::int64_t heldForDays, std::int64_t completedRuns);

        friend bool operator==(const TarvikReview_&, const TarvikReview_&) = default;
    };

    std::string id;
    TarvikAgentDefinition definition;
    std::string publisher;
    bool isOfficial = false;
    tarvik::Date published;
    std::int64_t installs = 0;
    std::vector<TarvikReview_> reviews;

    friend bool operator==(const TarvikListing&, const TarvikListing&) = default;
};

// Every key is required: a record missing one, or holding a value of the wrong type, fails whole.
template <>
struct tarvik::json::Coding<TarvikListing::TarvikReview_> {
    static Value encode(const TarvikListing::TarvikReview_& value);
    static TarvikListing::TarvikReview_ decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikListing> {
    static Value encode(const TarvikListing& value);
    static TarvikListing decode(const Value& value, const Path& path);
};
