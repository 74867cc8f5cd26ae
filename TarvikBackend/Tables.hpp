#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <string>

namespace tarvik::backend {

class Store;

// The tables under /rest/v1/, read and written with the query forms of PostgREST ("select",
// "order", "limit", "<column>=<operator>.<value>", the "Prefer" header). Every statement is
// limited to the rows of the signed-in user, whatever the request's filters or rows say; column
// names come from a fixed list, values only ever as bound parameters.
class Tables {
public:
    explicit Tables(Store& store) : m_store(store) {}

    ServerResponse handle(const ServerRequest& request, const std::string& table, const std::string& userID);

private:
    Store& m_store;
};

} // namespace tarvik::backend
