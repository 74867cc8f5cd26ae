#pragma once

#include "TarvikUI/Connectors/OAuthHTTP.hpp"

// The coming events of the person's primary Google calendar, and a new event put into it.
class TarvikCalendarConnector : public TarvikKeyedConnector<TarvikConnectorKind::calendar> {
public:
    // Up to ten events from now on, matching the query when there is one.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    std::string fetch(std::string_view eventID) override;
    // "Created: <link>" or "Created."; start and end pass through as given.
    std::string createEvent(const std::string& title, const std::string& starts, const std::string& ends,
                            const std::optional<std::string>& notes, const std::optional<std::string>& location);
};
