#pragma once

#include "TarvikBackend/Exchange.hpp"
#include "TarvikBackend/Refusal.hpp"
#include "TarvikBackend/Tables.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tarvik {
class Clock;
}

namespace tarvik::backend {

class Store;

// The table "collection_rows": the shared copy of a running app's collections, reached with the
// publishable key alone. The share id is the only key to a share, so every read and update names
// exactly one share by its UUID, nothing is ever removed, and a share's rows and bytes are bounded,
// as are the writes of each client in an hour.
// Served: GET of one page with "select", "eq." filters on share_id, row_id and deleted, "limit",
// "offset" or "Range", and "Prefer: count=exact"; POST of one row, merged into the row already
// there with "Prefer: resolution=merge-duplicates"; PATCH of one row.
class CollectionRows {
public:
    static constexpr const char* table = "collection_rows";
    static constexpr std::size_t maxFieldsBytes = std::size_t(64) << 10;
    // An ISO 8601 time to the second is 20 characters; more is room to store something else.
    static constexpr std::size_t maxTimeTextBytes = 64;

    CollectionRows(Store& store, const TableLimits& limits, const Clock& clock)
        : m_store(store), m_limits(limits), m_clock(clock)
    {}
    // The clock is kept, so it must outlive these rows.
    CollectionRows(Store&, const TableLimits&, const Clock&&) = delete;

    ServerResponse handle(const ServerRequest& request);

private:
    // Counts a write of the client; the refusal naming the limit met when its hour's writes or
    // bytes are spent.
    std::optional<Refusal> countWrite(const std::string& client, std::size_t bytes);

    Store& m_store;
    TableLimits m_limits;
    const Clock& m_clock;
    // Each client's writes in the hour that began with the first of them. Kept in memory: writing
    // the count down would itself grow the database with every write.
    struct WriteCount {
        double since;
        std::size_t writes;
        std::size_t bytes;
    };
    std::mutex m_mutex;
    std::map<std::string, WriteCount> m_writes;
};

} // namespace tarvik::backend
