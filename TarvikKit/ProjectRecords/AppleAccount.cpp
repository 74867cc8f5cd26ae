#include "TarvikKit/ProjectRecords/AppleAccount.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

using TarvikKit::AppleAccount;

std::size_t std::hash<AppleAccount>::operator()(const AppleAccount& account) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(account.id).add(account.ownerID).add(account.issuerID).add(account.keyID).add(account.teamID);
    feed.add(account.bundleIDs.size());
    for (const std::string& bundleID : account.bundleIDs)
        feed.add(bundleID);
    return feed.value();
}

namespace tarvik::json {

Value Coding<AppleAccount>::encode(const AppleAccount& account)
{
    return ObjectWriter()
        .set("id", account.id)
        .set("ownerID", account.ownerID)
        .set("issuerID", account.issuerID)
        .set("keyID", account.keyID)
        .set("teamID", account.teamID)
        .set("bundleIDs", account.bundleIDs)
        .take();
}

AppleAccount Coding<AppleAccount>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    AppleAccount account;
    account.id = object.required<Uuid>("id");
    account.ownerID = object.required<Uuid>("ownerID");
    account.issuerID = object.required<std::string>("issuerID");
    account.keyID = object.required<std::string>("keyID");
    account.teamID = object.required<std::string>("teamID");
    account.bundleIDs = object.required<std::vector<std::string>>("bundleIDs");
    return account;
}

} // namespace tarvik::json
