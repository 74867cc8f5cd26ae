/*
 * Builds the App Store Connect requests behind TarvikASCClient and hands the JSON answers to the
 * readers in tarvik::asc, which turn them into records. Reads are a GET with a query and no body;
 * writes are a POST or PATCH with a JSON:API body and an empty query. Where one answer names the
 * resource for the next request, its id is taken with firstID or resourceID and escaped by segment
 * before it joins the path. The caller's stop token goes with every request. Nothing here catches
 * an error, so a failure partway through a sequence leaves the earlier writes done.
 */
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <algorithm>

namespace ascOperations {

using tarvik::json::Value;

// Ids come from answers and sheets; each stays one segment of the path whatever it holds.
std::string segment(const std::string& id)
{
    // Only ids put into a path pass through here; those in a query or a JSON body are handed to
    // request as they are. A bare slash in an id would split it into two segments and address
    // another resource.
    return tarvik::http::escapePathSegment(id);
}

// The type and id pair by which a JSON:API relationship names another resource. It carries no
// attributes, so it refers to that resource without describing it.
Value identifier(std::string_view type, const std::string& id)
{
    return Value{{"type", type}, {"id", id}};
}

// The first resource's text id, when the answer's "data" holds one.
std::optional<std::string> firstID(const Value& answer)
{
    // The pointers lead into answer, but the id is returned as a copy, so callers may pass a
    // temporary. Only the first resource is looked at: without a text id there, the result is
    // empty even when a later one has an id.
    const auto found = tarvik::asc::resources(answer);
    return found.empty() ? std::nullopt : tarvik::asc::resourceID(*found.front());
}

} // namespace ascOperations

std::vector<TarvikASCApp> TarvikASCClient::apps(std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readApps(request("GET", "/v1/apps",
                                         {{"limit", "100"}, {"fields[apps]", "name,bundleId,sku,primaryLocale"}},
                                         std::nullopt, stop));
}

std::vector<TarvikASCVersion> TarvikASCClient::versions(const std::string& appID, std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readVersions(request(
        "GET", "/v1/apps/" + segment(appID) + "/appStoreVersions",
        {{"limit", "20"}, {"fields[appStoreVersions]", "versionString,appStoreState,platform"}}, std::nullopt, stop));
}

std::vector<TarvikASCBuild> TarvikASCClient::builds(const std::string& appID, std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readBuilds(request("GET", "/v1/builds",
                                           {{"filter[app]", appID},
                                            {"limit", "20"},
                                            {"sort", "-uploadedDate"},
                                            {"fields[builds]", "version,uploadedDate,processingState,expired"}},
                                           std::nullopt, stop));
}

// The limit is capped at 200: 500 asks for 200, while 25 goes out unchanged. Including "response"
// matters to readReviews, which looks at that relationship to tell whether a review is answered.
std::vector<TarvikASCReview> TarvikASCClient::reviews(const std::string& appID, int limit, std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readReviews(
        request("GET", "/v1/apps/" + segment(appID) + "/customerReviews",
                {{"limit", std::to_string(std::min(limit, 200))}, {"sort", "-createdDate"}, {"include", "response"}},
                std::nullopt, stop));
}

std::optional<TarvikASCListing> TarvikASCClient::listing(const std::string& versionID, std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readListing(
        request("GET", "/v1/appStoreVersions/" + segment(versionID) + "/appStoreVersionLocalizations",
                {{"limit", "50"}}, std::nullopt, stop));
}

// Counts the screenshots of the version's first localization only: one request for the
// localization, one for its sets, then one per set. Sets holding 3 and 5 screenshots give 8. Zero
// also stands for a version whose first localization is missing or has no text id.
std::int64_t TarvikASCClient::screenshotCount(const std::string& versionID, std::stop_token stop) const
{
    using namespace ascOperations;
    const auto localization = firstID(
        request("GET", "/v1/appStoreVersions/" + segment(versionID) + "/appStoreVersionLocalizations", {{"limit", "1"}},
                std::nullopt, stop));
    if (!localization)
        return 0;
    // Kept in a variable because resources returns pointers into it; a temporary answer would be
    // gone while the loop still reads them.
    const Value sets = request("GET",
                               "/v1/appStoreVersionLocalizations/" + segment(*localization) + "/appScreenshotSets",
                               {{"limit", "50"}}, std::nullopt, stop);
    std::int64_t count = 0;
    for (const auto* set : tarvik::asc::resources(sets)) {
        const auto setID = tarvik::asc::resourceID(*set);
        if (!setID)
            continue;
        const Value shots = request("GET", "/v1/appScreenshotSets/" + segment(*setID) + "/appScreenshots",
                                    {{"limit", "50"}}, std::nullopt, stop);
        const auto data = shots.find("data");
        // Without the array test, size would count the members of a lone object as screenshots.
        if (data != shots.end() && data->is_array())
            count += static_cast<std::int64_t>(data->size());
    }
    return count;
}

std::optional<TarvikASCAppInfo> TarvikASCClient::appInfo(const std::string& appID, std::stop_token stop) const
{
    using namespace ascOperations;
    const Value infos = request("GET", "/v1/apps/" + segment(appID) + "/appInfos", {{"limit", "10"}}, std::nullopt,
                                stop);
    const auto found = tarvik::asc::resources(infos);
    // An id here proves that found has a first element, so found.front() below is valid. It points
    // into infos, which has to live until readAppInfo returns.
    const auto infoID = firstID(infos);
    if (!infoID)
        return std::nullopt;
    const Value localizations = request("GET", "/v1/appInfos/" + segment(*infoID) + "/appInfoLocalizations",
                                        {{"limit", "50"}}, std::nullopt, stop);
    return tarvik::asc::readAppInfo(*found.front(), localizations);
}

std::vector<TarvikASCBetaGroup> TarvikASCClient::betaGroups(const std::string& appID, std::stop_token stop) const
{
    using namespace ascOperations;
    return tarvik::asc::readBetaGroups(
        request("GET", "/v1/betaGroups", {{"filter[app]", appID}, {"limit", "50"}}, std::nullopt, stop));
}

// Creates the tester and links the group in one request. An absent or empty first name is left out
// of the attributes instead of being sent as empty text. The group sits in an array because
// betaGroups is a to-many relationship, even with one entry.
void TarvikASCClient::inviteTester(const std::string& email, const std::optional<std::string>& firstName,
                                   const std::string& groupID, std::stop_token stop) const
{
    using namespace ascOperations;
    Value attributes{{"email", email}};
    if (firstName && !firstName->empty())
        attributes["firstName"] = *firstName;
    const Value body{
        {"data",
         {{"type", "betaTesters"},
          {"attributes", attributes},
          {"relationships", {{"betaGroups", {{"data", Value::array({identifier("betaGroups", groupID)})}}}}}}}};
    request("POST", "/v1/betaTesters", {}, body, stop);
}

// Finds or creates a submission, gives it the version as an item, then marks it submitted. Looking
// for an open submission of the same app and platform first means that a call which failed after
// creating one can be repeated and pick it up.
void TarvikASCClient::submitForReview(const std::string& appID, const std::string& versionID,
                                      const std::string& platform, std::stop_token stop) const
{
    using namespace ascOperations;
    std::optional<std::string> submissionID = firstID(
        request("GET", "/v1/reviewSubmissions",
                {{"filter[app]", appID}, {"filter[platform]", platform}, {"filter[state]", "READY_FOR_REVIEW"}},
                std::nullopt, stop));
    // Only a submission that was found is asked for its items; one created below starts with none.
    // If a found one has any item, no further item is added.
    bool hasItems = false;
    if (submissionID) {
        const Value items = request("GET", "/v1/reviewSubmissions/" + segment(*submissionID) + "/items", {},
                                    std::nullopt, stop);
        hasItems = !tarvik::asc::resources(items).empty();
    } else {
        const Value created = request("POST", "/v1/reviewSubmissions", {},
                                      Value{{"data",
                                             {{"type", "reviewSubmissions"},
                                              {"attributes", {{"platform", platform}}},
                                              {"relationships", {{"app", {{"data", identifier("apps", appID)}}}}}}}},
                                      stop);
        // A created resource comes back as a single object under "data", not as an array, so
        // firstID would find nothing here.
        const auto data = created.find("data");
        if (data != created.end() && data->is_object())
            submissionID = tarvik::asc::resourceID(*data);
        // Throwing here keeps the later dereferences of submissionID valid: past this point both
        // branches have set it.
        if (!submissionID)
            throw TarvikASCError::apple(TarvikL10n::s("asc.error.unknown"));
    }
    if (!hasItems) {
        request("POST", "/v1/reviewSubmissionItems", {},
                Value{{"data",
                       {{"type", "reviewSubmissionItems"},
                        {"relationships",
                         {{"reviewSubmission", {{"data", identifier("reviewSubmissions", *submissionID)}}},
                          {"appStoreVersion", {{"data", identifier("appStoreVersions", versionID)}}}}}}}},
                stop);
    }
    // This has to come last, since it hands over the submission with the items it holds by then.
    request(
        "PATCH", "/v1/reviewSubmissions/" + segment(*submissionID), {},
        Value{{"data", {{"type", "reviewSubmissions"}, {"id", *submissionID}, {"attributes", {{"submitted", true}}}}}},
        stop);
}

// The parameter to is the id of the customer review being answered. It travels in the body's
// relationship, not in the path, so it is not escaped.
void TarvikASCClient::reply(const std::string& to, const std::string& body, std::stop_token stop) const
{
    using namespace ascOperations;
    request("POST", "/v1/customerReviewResponses", {},
            Value{{"data",
                   {{"type", "customerReviewResponses"},
                    {"attributes", {{"responseBody", body}}},
                    {"relationships", {{"review", {{"data", identifier("customerReviews", to)}}}}}}}},
            stop);
}
