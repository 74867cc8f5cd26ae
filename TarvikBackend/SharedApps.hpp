#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <cstddef>
#include <string_view>

namespace tarvik {
class Clock;
}

namespace tarvik::backend {

class Store;

// The table "shared_apps": app documents shared under a short code or a published web name,
// reached with the publishable key alone. What is stored is readable by whoever holds its code, so
// a row is only ever added: never replaced, changed, removed or listed.
// Served: GET of one code ("short_code=eq.<code>", "select", "limit"); POST of one new row.
// And the page "/a/<code>" a shared app's link opens in a browser.
class SharedApps {
public:
    static constexpr const char* table = "shared_apps";
    static constexpr std::size_t maxCodeCharacters = 64;
    static constexpr std::size_t maxDocumentBytes = std::size_t(4) << 20;
    // What a request that adds a row may carry: the document and the little around it.
    static constexpr std::size_t maxRequestBytes = maxDocumentBytes + (std::size_t(64) << 10);

    SharedApps(Store& store, const Clock& clock, std::size_t insertsPerHour)
        : m_store(store), m_clock(clock), m_insertsPerHour(insertsPerHour)
    {}
    // The clock is kept, so it must outlive these tables.
    SharedApps(Store&, const Clock&&, std::size_t) = delete;

    ServerResponse handle(const ServerRequest& request);
    // The page of "/a/<code>", `code` as it stands in the path (percent-escaped).
    ServerResponse page(std::string_view escapedCode);

private:
    ServerResponse read(const ServerRequest& request);
    ServerResponse insert(const ServerRequest& request);

    Store& m_store;
    const Clock& m_clock;
    std::size_t m_insertsPerHour;
};

} // namespace tarvik::backend
