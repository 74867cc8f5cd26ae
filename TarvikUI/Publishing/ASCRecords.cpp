/*
 * Turns App Store Connect answers into plain records without ever rejecting an answer for its
 * shape. The small helpers at the top look up one member, check its type and fall back to a
 * default. The list readers go through readEach, which pairs resources with resourceID and passes
 * each resource's attributes to a short function that builds the record. The helpers pass around
 * pointers and references into the caller's JSON, while the finished records own copies of their
 * text and can outlive the answer.
 */
#include "TarvikUI/Publishing/ASCRecords.hpp"

#include "TarvikPlatform/Json.hpp"

#include <cmath>
#include <set>

bool TarvikASCVersion::isRejected() const
{
    // A substring match, so "METADATA_REJECTED" counts as well as plain "REJECTED".
    return state.find("REJECTED") != std::string::npos;
}

bool TarvikASCVersion::isLive() const
{
    // Whole names are compared because "READY_FOR_REVIEW" begins the same way and is not live.
    return state == "READY_FOR_SALE" || state == "READY_FOR_DISTRIBUTION";
}

namespace tarvik::asc {
namespace {

// Null stands both for a missing key and for a value that is no object, so lookups can be chained
// without checking each level. The pointer leads into object and is valid only while that stays
// alive and unchanged.
const json::Value* member(const json::Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json::Value& attributes(const json::Value& resource)
{
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const json::Value empty = json::Value::object();
    const auto* found = member(resource, "attributes");
    return found && found->is_object() ? *found : empty;
}

std::string text(const json::Value& object, std::string_view key)
{
    const auto* found = member(object, key);
    return found && found->is_string() ? found->get<std::string>() : std::string();
}

// Unlike text, this keeps a missing value apart from an empty one: "" comes back as a set, empty
// string.
std::optional<std::string> optionalText(const json::Value& object, std::string_view key)
{
    const auto* found = member(object, key);
    if (!found || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Integral numbers only: 4.5 is no rating.
std::int64_t integer(const json::Value& object, std::string_view key)
{
    const auto* found = member(object, key);
    if (!found)
        return 0;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // A whole float such as 5.0 is accepted and gives 5, while 4.5 gives 0. The bound lies
        // just under 2^53, up to which a double holds every whole number exactly, and it keeps the
        // cast within the range of int64.
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
            return static_cast<std::int64_t>(value);
    }
    return 0;
}

// Only a JSON true gives true; the number 1 and the text "true" count as false.
bool flag(const json::Value& object, std::string_view key)
{
    const auto* found = member(object, key);
    return found && found->is_boolean() && found->get<bool>();
}

// The relationship's "data" when it is an object.
const json::Value* relationshipData(const json::Value& resource, std::string_view name)
{
    const auto* relationships = member(resource, "relationships");
    const auto* relationship = relationships ? member(*relationships, name) : nullptr;
    const auto* data = relationship ? member(*relationship, "data") : nullptr;
    return data && data->is_object() ? data : nullptr;
}

// Builds one record per resource with a text id, in the order of the answer and without removing
// duplicates. The read function receives the id to keep, the whole resource and its attributes,
// which are an empty object when missing.
template <class Record, class Read>
std::vector<Record> readEach(const json::Value& answer, Read read)
{
    std::vector<Record> records;
    for (const auto* resource : resources(answer)) {
        if (auto id = resourceID(*resource))
            records.push_back(read(std::move(*id), *resource, attributes(*resource)));
    }
    return records;
}

} // namespace

// Accepts null so that the result of member can be passed straight in.
std::optional<Date> date(const json::Value* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return parseIso8601(value->get_ref<const std::string&>());
}

std::vector<const json::Value*> resources(const json::Value& answer)
{
    // The pointers lead into answer, so it has to outlive them. Elements that are no objects are
    // dropped, so the result can be shorter than "data".
    std::vector<const json::Value*> found;
    const auto* data = member(answer, "data");
    if (!data || !data->is_array())
        return found;
    for (const auto& element : *data) {
        if (element.is_object())
            found.push_back(&element);
    }
    return found;
}

std::optional<std::string> resourceID(const json::Value& resource)
{
    return optionalText(resource, "id");
}

std::vector<TarvikASCApp> readApps(const json::Value& answer)
{
    return readEach<TarvikASCApp>(answer, [](std::string id, const json::Value&, const json::Value& a) {
        return TarvikASCApp{std::move(id), text(a, "name"), text(a, "bundleId"), optionalText(a, "sku"),
                            optionalText(a, "primaryLocale")};
    });
}

std::vector<TarvikASCVersion> readVersions(const json::Value& answer)
{
    return readEach<TarvikASCVersion>(answer, [](std::string id, const json::Value&, const json::Value& a) {
        // The braces fill every field, so the default in the struct does not apply and "IOS" has
        // to be given again. The app sheet submits with this platform.
        return TarvikASCVersion{std::move(id), text(a, "versionString"), text(a, "appStoreState"),
                                optionalText(a, "platform").value_or("IOS")};
    });
}

std::vector<TarvikASCBuild> readBuilds(const json::Value& answer)
{
    return readEach<TarvikASCBuild>(answer, [](std::string id, const json::Value&, const json::Value& a) {
        return TarvikASCBuild{std::move(id), text(a, "version"), date(member(a, "uploadedDate")),
                              text(a, "processingState"), flag(a, "expired")};
    });
}

std::vector<TarvikASCReview> readReviews(const json::Value& answer)
{
    // Whether a review is answered lies in its relationships, outside the attributes the record is
    // built from. This first pass collects the ids of reviews whose response has a text id, and
    // the second looks them up.
    std::set<std::string> answered;
    for (const auto* resource : resources(answer)) {
        const auto* response = relationshipData(*resource, "response");
        const auto id = resourceID(*resource);
        if (id && response && optionalText(*response, "id"))
            answered.insert(*id);
    }
    return readEach<TarvikASCReview>(answer, [&](std::string id, const json::Value&, const json::Value& a) {
        // Looked up before the id is moved into the record; braces are evaluated left to right, so
        // a lookup in the last field would see a moved-from string.
        const bool responded = answered.contains(id);
        return TarvikASCReview{std::move(id),
                               integer(a, "rating"),
                               text(a, "title"),
                               text(a, "body"),
                               text(a, "reviewerNickname"),
                               text(a, "territory"),
                               date(member(a, "createdDate")),
                               responded};
    });
}

// Only the first localization is read, whatever its locale; the record's locale tells which one it
// was.
std::optional<TarvikASCListing> readListing(const json::Value& answer)
{
    const auto found = resources(answer);
    if (found.empty())
        return std::nullopt;
    const auto& a = attributes(*found.front());
    return TarvikASCListing{text(a, "description"),  text(a, "keywords"), text(a, "supportUrl"),
                            text(a, "marketingUrl"), text(a, "whatsNew"), text(a, "locale")};
}

TarvikASCAppInfo readAppInfo(const json::Value& information, const json::Value& localizations)
{
    TarvikASCAppInfo info;
    for (const auto* localization : resources(localizations)) {
        std::string url = text(attributes(*localization), "privacyPolicyUrl");
        // The first localization with a filled-in URL wins; empty ones are passed over, and with
        // none the field stays empty.
        if (!url.empty()) {
            info.privacyPolicyURL = std::move(url);
            break;
        }
    }
    const auto* declaration = relationshipData(information, "ageRatingDeclaration");
    // The presence of an "id" member is enough here, whatever its type.
    info.ageRatingDeclared = declaration && member(*declaration, "id");
    info.contentRightsDeclaration = optionalText(attributes(information), "appStoreAgeRating");
    return info;
}

std::vector<TarvikASCBetaGroup> readBetaGroups(const json::Value& answer)
{
    return readEach<TarvikASCBetaGroup>(answer, [](std::string id, const json::Value&, const json::Value& a) {
        return TarvikASCBetaGroup{std::move(id), text(a, "name"), 0};
    });
}

} // namespace tarvik::asc
