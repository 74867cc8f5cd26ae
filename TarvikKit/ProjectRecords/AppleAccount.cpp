/*
 * Hashes the account record and converts it to and from JSON. The hash takes the same six fields
 * that equality compares, so equal accounts hash alike. A field added to the record must be added
 * to both encode and decode, or it is lost in a round trip.
 */
#include "TarvikKit/ProjectRecords/AppleAccount.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

std::size_t std::hash<TarvikAppleAccount>::operator()(const TarvikAppleAccount& account) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(account.id).add(account.ownerID).add(account.issuerID).add(account.keyID).add(account.teamID);
    feed.add(account.bundleIDs.size());
    // Fed in list order, as vector equality compares them: the same identifiers in another order
    // make a different account.
    for (const std::string& bundleID : account.bundleIDs)
        feed.add(bundleID);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikAppleAccount>::encode(const TarvikAppleAccount& account)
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

TarvikAppleAccount Coding<TarvikAppleAccount>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikAppleAccount account;
    account.id = object.required<Uuid>("id");
    account.ownerID = object.required<Uuid>("ownerID");
    account.issuerID = object.required<std::string>("issuerID");
    account.keyID = object.required<std::string>("keyID");
    account.teamID = object.required<std::string>("teamID");
    // An account without bundles still needs this key, with an empty array.
    account.bundleIDs = object.required<std::vector<std::string>>("bundleIDs");
    return account;
}

} // namespace tarvik::json
