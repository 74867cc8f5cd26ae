#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What App Store Connect answers, read leniently: a missing or mistyped attribute takes its default
// and a resource without a text id is no record.

struct TarvikASCApp {
    std::string id;
    std::string name;
    std::string bundleID;
    std::optional<std::string> sku;
    std::optional<std::string> primaryLocale;
    friend bool operator==(const TarvikASCApp&, const TarvikASCApp&) = default;
};

struct TarvikASCVersion {
    std::string id;
    std::string versionString;
    std::string state;
    std::string platform = "IOS";

    bool isRejected() const;
    bool isLive() const;
    friend bool operator==(const TarvikASCVersion&, const TarvikASCVersion&) = default;
};

struct TarvikASCBuild {
    std::string id;
    std::string version;
    std::optional<tarvik::Date> uploadedDate;
    std::string processingState;
    bool expired = false;
    friend bool operator==(const TarvikASCBuild&, const TarvikASCBuild&) = default;
};

struct TarvikASCReview {
    std::string id;
    std::int64_t rating = 0;
    std::string title;
    std::string body;
    std::string reviewer;
    std::string territory;
    std::optional<tarvik::Date> createdDate;
    bool hasResponse = false;
    friend bool operator==(const TarvikASCReview&, const TarvikASCReview&) = default;
};

struct TarvikASCListing {
    std::string description;
    std::string keywords;
    std::string supportURL;
    std::string marketingURL;
    std::string whatsNew;
    std::string locale;
    friend bool operator==(const TarvikASCListing&, const TarvikASCListing&) = default;
};

struct TarvikASCAppInfo {
    std::string privacyPolicyURL;
    bool ageRatingDeclared = false;
    // The information's "appStoreAgeRating", kept for whoever wants it.
    std::optional<std::string> contentRightsDeclaration;
    friend bool operator==(const TarvikASCAppInfo&, const TarvikASCAppInfo&) = default;
};

struct TarvikASCBetaGroup {
    std::string id;
    std::string name;
    // The groups are asked for without their testers, so this stays 0.
    std::int64_t testerCount = 0;
    friend bool operator==(const TarvikASCBetaGroup&, const TarvikASCBetaGroup&) = default;
};

// The readers of answers, one per record, each taking the whole answer object.
namespace tarvik::asc {

// An ISO 8601 internet date-time, with or without a fraction of a second; nothing for anything else.
std::optional<Date> date(const json::Value* value);

// The answer's "data" as resources: an array's objects, nothing for any other shape.
std::vector<const json::Value*> resources(const json::Value& answer);
// The resource's "id" when it is a text.
std::optional<std::string> resourceID(const json::Value& resource);

std::vector<TarvikASCApp> readApps(const json::Value& answer);
std::vector<TarvikASCVersion> readVersions(const json::Value& answer);
std::vector<TarvikASCBuild> readBuilds(const json::Value& answer);
std::vector<TarvikASCReview> readReviews(const json::Value& answer);
std::optional<TarvikASCListing> readListing(const json::Value& answer);
TarvikASCAppInfo readAppInfo(const json::Value& information, const json::Value& localizations);
std::vector<TarvikASCBetaGroup> readBetaGroups(const json::Value& answer);

} // namespace tarvik::asc
