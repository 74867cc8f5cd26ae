#pragma once

#include "TarvikServices/Records/PageFetch.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCRecords.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

// What a rehearsal of App Review knows about an app's next submission.
struct TarvikReviewFacts {
    struct BinaryFacts {
        std::map<std::string, std::string> permissionStrings;
        bool hasThirdPartyLogin = false;
        bool hasSignInWithApple = false;
        bool requiresAccount = false;
        bool demoAccountProvided = false;
        std::vector<std::string> deadControls;
        friend bool operator==(const BinaryFacts&, const BinaryFacts&) = default;
    };

    // What fetching one address found.
    struct URLVerdict {
        enum class Kind { broken, absent, reachable, unreachable, wrongContent, notChecked };
        Kind kind = Kind::absent;
        // The status of `broken`: 0 when the address formed no URL.
        int status = 0;

        static URLVerdict broken(int status) { return {Kind::broken, status}; }
        static URLVerdict absent() { return {Kind::absent, 0}; }
        static URLVerdict reachable() { return {Kind::reachable, 0}; }
        static URLVerdict unreachable() { return {Kind::unreachable, 0}; }
        static URLVerdict wrongContent() { return {Kind::wrongContent, 0}; }
        static URLVerdict notChecked() { return {Kind::notChecked, 0}; }
        friend bool operator==(const URLVerdict&, const URLVerdict&) = default;
    };

    std::string appName;
    std::string version;
    std::optional<TarvikASCListing> listing;
    std::string privacyPolicyURL;
    bool ageRatingDeclared = false;
    std::int64_t screenshotCount = 0;
    bool isFirstSubmission = true;
    URLVerdict supportURLReachable;
    URLVerdict privacyURLReachable;
    URLVerdict marketingURLReachable;
    std::optional<BinaryFacts> binary;
    friend bool operator==(const TarvikReviewFacts&, const TarvikReviewFacts&) = default;
};

// Gathers the facts: the store's through the App Store Connect client, the pages' through the
// fetcher, the three pages at once.
struct TarvikReviewGatherer {
    TarvikASCClient client;
    TarvikPageFetch::Fetcher session;

    // The words of which a privacy policy page must hold one.
    static const std::vector<std::string>& privacyPolicyWords();
    // The most of a page that is received and searched.
    static constexpr std::size_t pageBytes = 200'000;

    // Fails only as the app's versions fail to load; every other missing fact degrades.
    TarvikReviewFacts facts(const std::string& appID, const std::string& appName, std::stop_token stop = {}) const;
    TarvikReviewFacts::URLVerdict probe(const std::string& address, const std::vector<std::string>& expecting,
                                        std::stop_token stop = {}) const;
};
