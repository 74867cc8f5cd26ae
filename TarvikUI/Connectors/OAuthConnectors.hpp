#pragma once

// The account connectors, which sign in to a Google or Microsoft account, and the renewal of
// their tokens.
#include "TarvikUI/Connectors/CalendarConnector.hpp"
#include "TarvikUI/Connectors/DriveConnector.hpp"
#include "TarvikUI/Connectors/GmailConnector.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"
#include "TarvikUI/Connectors/OutlookConnector.hpp"
