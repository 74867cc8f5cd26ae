#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik::http {
class Client;
}

// The shared copy of an app's collections: the backend's "collection_rows" table, reached with the
// publishable key alone. Holds no state; every call is one blocking request, made from a worker.
// Without a publishable key no request is made: a pull brings nothing, writes do nothing. Calls
// without a connection of their own go through the hosted backend's shared one.
class TarvikSharedCollectionSync {
public:
    // The backend answers a share a page at a time; a pull follows the pages, and reads no more
    // than these of them: the answers are outside input.
    static constexpr std::size_t maxPageBytes = std::size_t(8) << 20;
    static constexpr std::size_t maxPullBytes = std::size_t(64) << 20;
    static constexpr std::size_t maxPullRows = 10'000;

    // One live row of a share: its "row_id" as the backend holds it, and its fields.
    struct PulledRow {
        std::string rowID;
        TarvikRecordRow fields;
        friend bool operator==(const PulledRow&, const PulledRow&) = default;
    };

    // Whether the text can name a share. The share id is the only key to a share's rows, so only a
    // UUID text does: a guessable one ("family-groceries") would let unrelated apps read and
    // overwrite each other's rows.
    static bool isShareID(const std::optional<std::string>& shareID);
    // A shared collection without a share id that can name a share gets a fresh UUID text.
    static void ensureShareID(TarvikCollectionDoc& collection);
    // The live rows of the share, every page of them, in the order answered; none for a refusal or
    // an answer of another shape on any page. A page is followed only while the one before it held
    // the rows its range names, and no more than `maxPullRows` rows are read, kept or not. Throws
    // tarvik::http::Error for a failed transfer or a page larger than `maxPageBytes` or pages
    // larger than `maxPullBytes` together, tarvik::json::DecodeError for an answer that is not JSON.
    static std::vector<PulledRow> pull(const std::string& shareID, std::stop_token stop = {});
    static std::vector<PulledRow> pull(tarvik::http::Client& session, const std::string& shareID,
                                       std::stop_token stop = {});
    // Writes the row (merged with the one already there), live again. Never fails.
    static void upsert(const std::string& shareID, const tarvik::Uuid& rowID, const TarvikRecordRow& fields,
                       std::stop_token stop = {});
    static void upsert(tarvik::http::Client& session, const std::string& shareID, const tarvik::Uuid& rowID,
                       const TarvikRecordRow& fields, std::stop_token stop = {});
    // Marks the row deleted; its fields stay. Never fails.
    static void softDelete(const std::string& shareID, const tarvik::Uuid& rowID, std::stop_token stop = {});
};
