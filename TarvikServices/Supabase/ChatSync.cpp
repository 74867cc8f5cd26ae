/*
 * Copies chats to and from one backend table over HTTP. rowOf and chatOf convert between a chat
 * and a table row, and push, deleteChat and pull all go through request(), which signs the call,
 * renews the access token once if it is refused, and throws for any answer that is not a success.
 * Push and delete turn a failure into false, while pull lets it through so that a caller can tell
 * a failed read from an empty table.
 */
#include "TarvikServices/Supabase/ChatSync.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/ChatSyncError.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"

namespace {

// An explicit null lets a merging push clear a value that the chat no longer has; a key left out
// would leave the old value in the row.
tarvik::json::Value optionalText(const std::optional<std::string>& value)
{
    return value ? tarvik::json::Value(*value) : tarvik::json::Value(nullptr);
}

// Far enough back that any real change sorts after it.
const tarvik::Date distantPast{-63'113'904'000};

} // namespace

tarvik::json::Value rowOf(const TarvikSyncedChat& chat)
{
    // The id is written in lower case, the same spelling deleteChat filters by. The document is
    // raw bytes, which JSON text cannot carry, so it travels as base64.
    return {{"id", tarvik::text::lowercased(chat.id.string())},
            {"title", chat.title},
            {"time_label", chat.time},
            {"is_pinned", chat.isPinned},
            {"platform", chat.platform},
            {"updated_at", tarvik::iso8601(chat.updatedAt)},
            {"tool", optionalText(chat.tool)},
            {"transcript", optionalText(chat.transcript)},
            {"document",
             chat.document ? tarvik::json::Value(tarvik::base64Encode(*chat.document)) : tarvik::json::Value(nullptr)}};
}

std::optional<TarvikSyncedChat> chatOf(const tarvik::json::Value& row)
{
    const auto id = tarvik::hosted::text(row, "id");
    const auto uuid = id ? tarvik::Uuid::parse(*id) : std::nullopt;
    // The id is the one value without a fallback: a row lacking a readable one is dropped, while
    // other missing or mistyped values get defaults.
    if (!uuid)
        return std::nullopt;
    TarvikSyncedChat chat;
    chat.id = *uuid;
    const auto updated = tarvik::hosted::text(row, "updated_at");
    // A missing or unreadable time does not reject the row; the chat then counts as changed long
    // ago.
    chat.updatedAt = (updated ? tarvik::parseIso8601(*updated) : std::nullopt).value_or(distantPast);
    chat.title = tarvik::hosted::text(row, "title").value_or("");
    chat.time = tarvik::hosted::text(row, "time_label").value_or("");
    const auto pinned = row.find("is_pinned");
    // The type is checked before the value is read, so a missing, null or non-boolean member means
    // not pinned.
    chat.isPinned = pinned != row.end() && pinned->is_boolean() && pinned->get<bool>();
    chat.platform = tarvik::hosted::text(row, "platform").value_or("ios");
    chat.tool = tarvik::hosted::text(row, "tool");
    chat.transcript = tarvik::hosted::text(row, "transcript");
    if (const auto document = tarvik::hosted::text(row, "document")) {
        // Text that is not valid base64 leaves the chat without a document and keeps the rest of
        // it.
        if (auto bytes = tarvik::base64Decode(*document))
            chat.document = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    return chat;
}

TarvikChatSync::TarvikChatSync(std::shared_ptr<tarvik::http::Client> session) : m_session(std::move(session))
{}

TarvikChatSync& TarvikChatSync::shared()
{
    static TarvikChatSync sync(tarvik::hosted::sharedSession());
    return sync;
}

bool TarvikChatSync::isAvailable()
{
    // An expired token still counts as available here; request() learns of it from the 401 and
    // renews it.
    return TarvikSupabaseConfig::anonKey() && tarvik::hosted::storedToken(TarvikSupabaseSession::accessAccount);
}

bool TarvikChatSync::push(const TarvikSyncedChat& chat, std::stop_token stop) const
{
    try {
        // The row is sent as an array of one. The Prefer header asks for a row with the same id to
        // be updated instead of refused as a duplicate, so one call serves for both new and
        // changed chats.
        request("POST", {}, tarvik::json::dump(tarvik::json::Value::array({rowOf(chat)})),
                {{"Prefer", "resolution=merge-duplicates,return=minimal"}}, stop);
        return true;
    } catch (const std::exception&) {
        // Being signed out, a network failure and a refusal by the backend all end here, and the
        // caller cannot tell them apart.
        return false;
    }
}

bool TarvikChatSync::deleteChat(const tarvik::Uuid& id, std::stop_token stop) const
{
    try {
        // This filter is what limits the deletion to one row; without it the request would address
        // the whole table.
        request("DELETE", {{"id", "eq." + tarvik::text::lowercased(id.string())}}, std::nullopt,
                {{"Prefer", "return=minimal"}}, stop);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<TarvikSyncedChat> TarvikChatSync::pull(std::stop_token stop) const
{
    std::vector<TarvikSyncedChat> chats;
    // The backend answers a page at a time: each page after the first asks for the rows after the
    // last so far, until the count the backend gives is reached.
    for (std::size_t first = 0;;) {
        // An offset counts rows in the requested order, so each page has to ask for the same order
        // as the one before.
        QueryItems query{{"select", "*"}, {"order", "updated_at.desc"}};
        if (first > 0)
            query.emplace_back("offset", std::to_string(first));
        // The exact count puts the total into the Content-Range header, and the end of this loop
        // depends on it.
        const auto answer = request("GET", query, std::nullopt, {{"Prefer", "count=exact"}}, stop);
        // A successful answer that is not a list of rows is a fault, not an empty table: reading it
        // as "no chats" would let a caller drop every local chat.
        const auto parsed = tarvik::hosted::rowsOrNothing(answer.body);
        if (!parsed)
            throw TarvikChatSyncError::message(TarvikL10n::s("sync.failed"));
        const auto range = tarvik::hosted::pageRangeOf(answer);
        // So is a later page that does not start where it was asked to: rows would be repeated or
        // missed.
        if (first > 0 && (!range || range->first != first))
            throw TarvikChatSyncError::message(TarvikL10n::s("sync.failed"));
        for (const auto& row : *parsed) {
            // Rows without a usable id are skipped. The next offset comes from the header's range
            // and not from the size of `chats`, so skipping a row does not shift the following
            // page.
            if (auto chat = chatOf(row))
                chats.push_back(std::move(*chat));
        }
        // With "0-999/2500" the next page starts at 1000, then at 2000, and "2000-2499/2500" ends
        // the loop because 2499 + 1 reaches 2500. An answer without a range or a total is taken as
        // the last page. A range never ends before it starts, so the offset grows on each round.
        if (!range || !range->total || range->last + 1 >= *range->total)
            return chats;
        first = range->last + 1;
    }
}

tarvik::http::Response TarvikChatSync::request(const std::string& method, const QueryItems& query,
                                               const std::optional<std::string>& body,
                                               const std::vector<std::pair<std::string, std::string>>& headers,
                                               std::stop_token stop) const
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikChatSyncError::signedOut();
    const auto token = tarvik::hosted::storedToken(TarvikSupabaseSession::accessAccount);
    if (!token)
        throw TarvikChatSyncError::signedOut();

    // Builds the whole request from the token alone, so the second attempt differs from the first
    // in nothing but its Authorization header.
    const auto build = [&](const std::string& access) {
        tarvik::http::Request request{
            .method = method,
            .url = tarvik::hosted::address("/rest/v1/" + std::string(table), query),
            .headers = tarvik::hosted::signedHeaders(*key, access, {{"content-type", "application/json"}}),
            .body = body.value_or(""),
            .timeout = std::chrono::seconds(30)};
        for (const auto& [name, value] : headers)
            request.headers.push_back({name, value});
        return request;
    };
    auto answer = m_session->send(build(*token), stop);
    if (answer.status == 401) {
        // Renewal is tried once. A second 401 with the fresh token means signed out, which also
        // keeps this from looping.
        const std::string renewed = TarvikSupabaseSession::refresh(*m_session, stop);
        answer = m_session->send(build(renewed), stop);
        if (answer.status == 401)
            throw TarvikChatSyncError::signedOut();
    }
    if (tarvik::hosted::isSuccess(answer.status))
        return answer;
    // An error body that is not a JSON object, or has no "message" text, falls back to the general
    // failure wording.
    const auto reason = tarvik::hosted::text(tarvik::hosted::objectOrEmpty(answer.body), "message");
    throw TarvikChatSyncError::message(reason.value_or(TarvikL10n::s("sync.failed")));
}
