#pragma once

#include "TarvikBackend/Exchange.hpp"
#include "TarvikBackend/Pages.hpp"

#include <cstddef>

#include <string>

namespace tarvik::backend {

class Store;

// What one client may read in one answer and keep in the tables; each refusal names the limit met.
struct TableLimits {
    PageLimits page;
    // One share of collection rows: its live rows (deleted ones count up to twice as many), and the
    // bytes of all its rows.
    std::size_t shareRows = 10'000;
    std::size_t shareBytes = std::size_t(32) << 20;
    // The writes of collection rows one client may make in an hour, and the bytes they may carry:
    // share ids cost nothing, so the bounds of a share alone would not bound a client.
    std::size_t shareWritesPerHour = 3600;
    std::size_t shareWriteBytesPerHour = std::size_t(32) << 20;
    // One account's chats: accounts cost nothing but an e-mail code.
    std::size_t accountRows = 10'000;
    std::size_t accountBytes = std::size_t(256) << 20;
};

// The tables under /rest/v1/, read and written with PostgREST's protocol: GET, HEAD, POST
// (insert and upsert), PATCH and DELETE; "select", "order", "limit", "offset", filters with
// "not", "or" and "and" trees; the "Range", "Prefer" (return, resolution, count) and singular
// "Accept" headers; refusals in PostgREST's error form. Every statement is limited to the rows of
// the signed-in user, whatever the request's filters or rows say; column names come from a fixed
// list, values only ever as bound parameters. A read answers one page at most, an account's rows
// are bounded.
class Tables {
public:
    Tables(Store& store, const TableLimits& limits) : m_store(store), m_limits(limits) {}

    ServerResponse handle(const ServerRequest& request, const std::string& table, const std::string& userID);

private:
    Store& m_store;
    TableLimits m_limits;
};

} // namespace tarvik::backend
