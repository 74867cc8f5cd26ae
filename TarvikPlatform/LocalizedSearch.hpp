#pragma once

#include <memory>
#include <string_view>

namespace tarvik::text {

// `localizedCaseInsensitiveContains` prepared once for one query, for looking through many texts:
// a list filtered at every keystroke pays for setting up the search once instead of once per text.
class LocalizedSearch {
public:
    explicit LocalizedSearch(std::string_view query);
    ~LocalizedSearch();
    LocalizedSearch(const LocalizedSearch&) = delete;
    LocalizedSearch& operator=(const LocalizedSearch&) = delete;

    // Whether `text` holds the query; an empty query is held by every text.
    bool foundIn(std::string_view text);

private:
    struct Prepared;
    std::unique_ptr<Prepared> m_prepared; // none for an empty query
};

} // namespace tarvik::text
