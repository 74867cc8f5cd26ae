/*
 * Creating a calendar event, sending a mail and saving a file to Drive each throw notConnected at
 * once; none of them looks at its arguments or contacts a service.
 */
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

std::string TarvikCalendarConnector::createEvent(const std::string&, const std::string&, const std::string&,
                                                 const std::optional<std::string>&, const std::optional<std::string>&)
{
    throw TarvikConnectorError::notConnected();
}

std::string TarvikGmailConnector::send(const std::string&, const std::string&, const std::string&)
{
    throw TarvikConnectorError::notConnected();
}

TarvikConnectorItem TarvikDriveConnector::save(const std::string&, const std::string&)
{
    throw TarvikConnectorError::notConnected();
}
