/*
 * Mirrors the rows of a shared collection to a hosted table over REST: one call reads the live
 * rows of a share, one writes a row with its fields, and one marks a row as deleted. A row is
 * addressed by share ID and row ID together, and deleting only sets a flag that the read filters
 * on. The three network calls give up quietly when no anonymous key is configured. A failed write
 * is swallowed, while an exception during a read reaches the caller.
 */
#include "TarvikUI/Sharing/SharedCollectionSync.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/Sharing/PublicTableRequest.hpp"
#include "TarvikUI/Supabase/HostedRequest.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

namespace {

constexpr std::string_view collectionRowsPath = "/rest/v1/collection_rows";

// Writes are answered by nothing the caller looks at; a lost write stays lost.
void sendShareWrite(const tarvik::http::Request& write, std::stop_token stop)
{
    try {
        tarvik::hosted::sharedSession()->send(write, std::move(stop));
    } catch (const std::exception&) {}
}

TarvikValue pulledCell(const tarvik::json::Value& value)
{
    // Where tarvikScalarValue gives nothing, the cell keeps the value's JSON text instead of being
    // lost.
    return tarvikScalarValue(value).value_or(TarvikValue::text(tarvik::json::dump(value)));
}

tarvik::json::Value sharedCellJson(const TarvikValue& value)
{
    // The lambda is compiled for every alternative of the payload, so a new alternative must be
    // convertible to a JSON value.
    return std::visit([](const auto& payload) { return tarvik::json::Value(payload); }, value.payload);
}

std::string shareWriteTime()
{
    return tarvik::iso8601(tarvik::SystemClock::shared().now());
}

} // namespace

bool TarvikSharedCollectionSync::isShareID(const std::optional<std::string>& shareID)
{
    return shareID && tarvik::Uuid::parse(*shareID);
}

void TarvikSharedCollectionSync::ensureShareID(TarvikCollectionDoc& collection)
{
    // A valid ID is left as it is, because a new one would cut the collection off from the rows
    // stored under the old one.
    if (collection.shared && !isShareID(collection.shareID))
        collection.shareID = tarvik::Uuid::random().string();
}

std::vector<TarvikSharedCollectionSync::PulledRow> TarvikSharedCollectionSync::pull(const std::string& shareID,
                                                                                    std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return {};
    const auto read = publicTableRequest(
        *key, "GET",
        tarvik::hosted::address(collectionRowsPath,
                                {{"share_id", "eq." + shareID}, {"deleted", "eq.false"}, {"select", "row_id,fields"}}));
    std::string body;
    tarvik::http::BodyHandler collect;
    collect.onChunk = [&](std::string_view chunk) {
        // The body never grows past the limit, so the subtraction cannot wrap. With 100 bytes of
        // room left, a chunk of 100 is kept and one of 101 ends the read with an error.
        if (chunk.size() > maxPullBytes - body.size())
            throw tarvik::http::Error(tarvik::http::Error::Kind::other, "The shared rows were larger than 8 MiB.");
        body.append(chunk);
    };
    const auto head = tarvik::hosted::sharedSession()->stream(read, collect, std::move(stop));
    // The caller cannot tell a refused read from a share without rows, as both give an empty list.
    if (!tarvik::hosted::isSuccess(head.status))
        return {};
    const auto parsed = tarvik::json::parse(body);
    if (!parsed.is_array())
        return {};
    std::vector<PulledRow> rows;
    // A single element that is not an object rejects the whole answer, before any row is built. An
    // object without usable fields is only skipped in the second pass.
    for (const auto& object : parsed) {
        if (!object.is_object())
            return {};
    }
    for (const auto& object : parsed) {
        const auto fields = object.find("fields");
        if (fields == object.end() || !fields->is_object())
            continue;
        // Tested after the skip above, so skipped objects do not count towards the limit.
        if (rows.size() == maxPullRows)
            break;
        // A row without a readable ID is still returned, with an empty string in its place.
        PulledRow row{tarvik::hosted::text(object, "row_id").value_or(""), {}};
        for (const auto& [name, value] : fields->items())
            row.fields.insert_or_assign(name, pulledCell(value));
        rows.push_back(std::move(row));
    }
    return rows;
}

void TarvikSharedCollectionSync::upsert(const std::string& shareID, const tarvik::Uuid& rowID, const TarvikRow& fields,
                                        std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return;
    // Starts as an object so that a row without cells is stored as {} and not null, which a pull
    // would skip.
    tarvik::json::Value cells = tarvik::json::Value::object();
    for (const auto& [name, value] : fields)
        cells[name] = sharedCellJson(value);
    // PostgREST answers merge-duplicates by updating a row that already exists, so the same call
    // serves for new and changed rows.
    auto write = publicTableRequest(
        *key, "POST", tarvik::hosted::address(collectionRowsPath),
        {{"Content-Type", "application/json"}, {"Prefer", "resolution=merge-duplicates,return=minimal"}});
    // Sending deleted as false brings back a row that was marked deleted earlier.
    write.body = tarvik::json::dump({{"share_id", shareID},
                                     {"row_id", rowID.string()},
                                     {"fields", std::move(cells)},
                                     {"deleted", false},
                                     {"updated_at", shareWriteTime()}});
    sendShareWrite(write, std::move(stop));
}

void TarvikSharedCollectionSync::softDelete(const std::string& shareID, const tarvik::Uuid& rowID, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return;
    // Both filters are needed: the PATCH changes every row that matches, so the share ID alone
    // would mark the whole share.
    auto write = publicTableRequest(*key, "PATCH",
                                    tarvik::hosted::address(collectionRowsPath, {{"share_id", "eq." + shareID},
                                                                                 {"row_id", "eq." + rowID.string()}}),
                                    {{"Content-Type", "application/json"}});
    write.body = tarvik::json::dump({{"deleted", true}, {"updated_at", shareWriteTime()}});
    sendShareWrite(write, std::move(stop));
}
