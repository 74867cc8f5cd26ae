#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

#include <functional>
#include <optional>
#include <string>

// Renewal of the Google connectors' tokens authorises itself with the backend session that the
// central model puts here at every account adoption.
class TarvikGoogleToken {
public:
    static inline std::function<std::optional<std::string>()> session;
};

// The account connectors, not built yet: never connected, every operation fails as not connected.
class TarvikCalendarConnector : public TarvikUnbuiltConnector<TarvikConnectorKind::calendar> {
public:
    std::string createEvent(const std::string& title, const std::string& starts, const std::string& ends,
                            const std::optional<std::string>& notes, const std::optional<std::string>& location);
};

class TarvikGmailConnector : public TarvikUnbuiltConnector<TarvikConnectorKind::gmail> {
public:
    std::string send(const std::string& to, const std::string& subject, const std::string& body);
};

class TarvikDriveConnector : public TarvikUnbuiltConnector<TarvikConnectorKind::drive> {
public:
    TarvikConnectorItem save(const std::string& name, const std::string& text);
};
