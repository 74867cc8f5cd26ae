#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <string>

namespace tarvik::backend {

class Store;

// The tables under /rest/v1/, read and written with PostgREST's protocol: GET, HEAD, POST
// (insert and upsert), PATCH and DELETE; "select", "order", "limit", "offset", filters with
// "not", "or" and "and" trees; the "Range", "Prefer" (return, resolution, count) and singular
// "Accept" headers; refusals in PostgREST's error form. Every statement is limited to the rows of
// the signed-in user, whatever the request's filters or rows say; column names come from a fixed
// list, values only ever as bound parameters.
class Tables {
public:
    explicit Tables(Store& store) : m_store(store) {}

    ServerResponse handle(const ServerRequest& request, const std::string& table, const std::string& userID);

private:
    Store& m_store;
};

} // namespace tarvik::backend
