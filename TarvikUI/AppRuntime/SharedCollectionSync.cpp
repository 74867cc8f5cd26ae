#include "TarvikUI/AppRuntime/SharedCollectionSync.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/PublicTableRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <string_view>

namespace {

constexpr std::string_view collectionRowsPath = "/rest/v1/collection_rows";

// Writes are answered by nothing the caller looks at; a lost write stays lost.
void sendShareWrite(tarvik::http::Client& session, const tarvik::http::Request& write, std::stop_token stop)
{
    try {
        session.send(write, std::move(stop));
    } catch (const std::exception&) {}
}

TarvikValue pulledCell(const tarvik::json::Value& value)
{
    return tarvikScalarValue(value).value_or(TarvikValue::text(tarvik::json::dump(value)));
}

tarvik::json::Value sharedCellJson(const TarvikValue& value)
{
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
    if (collection.shared && !isShareID(collection.shareID))
        collection.shareID = tarvik::Uuid::random().string();
}

std::vector<TarvikSharedCollectionSync::PulledRow> TarvikSharedCollectionSync::pull(const std::string& shareID,
                                                                                    std::stop_token stop)
{
    return pull(*tarvik::hosted::sharedSession(), shareID, std::move(stop));
}

std::vector<TarvikSharedCollectionSync::PulledRow> TarvikSharedCollectionSync::pull(tarvik::http::Client& session,
                                                                                    const std::string& shareID,
                                                                                    std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return {};
    std::vector<PulledRow> rows;
    std::size_t pulledBytes = 0;
    // Every row answered, kept or not: rows without fields still cost a page each.
    std::size_t answeredRows = 0;
    // Each page after the first asks for the rows from the one after the last row so far; the
    // backend says in "Content-Range" which rows it gave and, asked to count, how many there are.
    for (std::size_t first = 0;;) {
        tarvik::hosted::QueryItems query{
            {"share_id", "eq." + shareID}, {"deleted", "eq.false"}, {"select", "row_id,fields"}};
        if (first > 0)
            query.emplace_back("offset", std::to_string(first));
        const auto read = publicTableRequest(*key, "GET", tarvik::hosted::address(collectionRowsPath, query),
                                             {{"Prefer", "count=exact"}});
        std::string body;
        tarvik::http::BodyHandler collect;
        collect.onChunk = [&](std::string_view chunk) {
            if (chunk.size() > maxPageBytes - body.size() || chunk.size() > maxPullBytes - pulledBytes)
                throw tarvik::http::Error(tarvik::http::Error::Kind::other,
                                          "The shared rows were larger than a pull reads.");
            body.append(chunk);
            pulledBytes += chunk.size();
        };
        const auto head = session.stream(read, collect, stop);
        // A page that cannot be read leaves nothing to take over: part of the rows would read as
        // the others having gone.
        if (!tarvik::hosted::isSuccess(head.status))
            return {};
        const auto parsed = tarvik::json::parse(body);
        if (!parsed.is_array())
            return {};
        for (const auto& object : parsed) {
            if (!object.is_object())
                return {};
        }
        const auto range = tarvik::hosted::pageRangeOf(head);
        // A later page that does not start where it was asked to repeats or skips rows.
        if (first > 0 && (!range || range->first != first))
            break;
        for (const auto& object : parsed) {
            if (answeredRows++ == maxPullRows)
                return rows;
            const auto fields = object.find("fields");
            if (fields == object.end() || !fields->is_object())
                continue;
            PulledRow row{tarvik::hosted::text(object, "row_id").value_or(""), {}};
            for (const auto& [name, value] : fields->items())
                row.fields.insert_or_assign(name, pulledCell(value));
            rows.push_back(std::move(row));
        }
        // A page that holds fewer rows than its range names, none above all, would have the pull
        // ask for page after page of a share that claims rows it never gives.
        if (!range || !range->total || range->last + 1 >= *range->total || parsed.empty() ||
            range->last - range->first != parsed.size() - 1)
            break;
        first = range->last + 1;
    }
    return rows;
}

void TarvikSharedCollectionSync::upsert(const std::string& shareID, const tarvik::Uuid& rowID,
                                        const TarvikRecordRow& fields, std::stop_token stop)
{
    upsert(*tarvik::hosted::sharedSession(), shareID, rowID, fields, std::move(stop));
}

void TarvikSharedCollectionSync::upsert(tarvik::http::Client& session, const std::string& shareID,
                                        const tarvik::Uuid& rowID, const TarvikRecordRow& fields, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return;
    tarvik::json::Value cells = tarvik::json::Value::object();
    for (const auto& [name, value] : fields)
        cells[name] = sharedCellJson(value);
    auto write = publicTableRequest(
        *key, "POST", tarvik::hosted::address(collectionRowsPath),
        {{"Content-Type", "application/json"}, {"Prefer", "resolution=merge-duplicates,return=minimal"}});
    write.body = tarvik::json::dump({{"share_id", shareID},
                                     {"row_id", rowID.string()},
                                     {"fields", std::move(cells)},
                                     {"deleted", false},
                                     {"updated_at", shareWriteTime()}});
    sendShareWrite(session, write, std::move(stop));
}

void TarvikSharedCollectionSync::softDelete(const std::string& shareID, const tarvik::Uuid& rowID, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return;
    auto write = publicTableRequest(*key, "PATCH",
                                    tarvik::hosted::address(collectionRowsPath, {{"share_id", "eq." + shareID},
                                                                                 {"row_id", "eq." + rowID.string()}}),
                                    {{"Content-Type", "application/json"}});
    write.body = tarvik::json::dump({{"deleted", true}, {"updated_at", shareWriteTime()}});
    sendShareWrite(*tarvik::hosted::sharedSession(), write, std::move(stop));
}
