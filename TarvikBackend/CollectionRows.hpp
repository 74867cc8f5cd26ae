#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <cstddef>

namespace tarvik::backend {

class Store;

// The table "collection_rows": the shared copy of a running app's collections, reached with the
// publishable key alone. The share id is the only key to a share, so every read and update names
// exactly one share by its UUID, nothing is ever removed, and a share's size is bounded.
// Served: GET with "select" and "eq." filters on share_id, row_id and deleted; POST of one row,
// merged into the row already there with "Prefer: resolution=merge-duplicates"; PATCH of one
// share's rows.
class CollectionRows {
public:
    static constexpr const char* table = "collection_rows";
    static constexpr std::size_t maxFieldsBytes = std::size_t(64) << 10;
    static constexpr std::size_t maxLiveRows = 10'000;
    // Deleted rows stay (only marked so), so they are bounded too, or marking rows deleted would
    // fill a share without end.
    static constexpr std::size_t maxRowsInAll = 2 * maxLiveRows;
    // An ISO 8601 time to the second is 20 characters; more is room to store something else.
    static constexpr std::size_t maxTimeTextBytes = 64;

    explicit CollectionRows(Store& store) : m_store(store) {}

    ServerResponse handle(const ServerRequest& request);

private:
    Store& m_store;
};

} // namespace tarvik::backend
