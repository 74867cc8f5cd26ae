#pragma once

#include "TarvikUI/Connectors/OAuthHTTP.hpp"

// The person's Google Drive: files found by name, a file read as text (Google documents exported),
// a text saved as a new Google document.
class TarvikDriveConnector : public TarvikKeyedConnector<TarvikConnectorKind::drive> {
public:
    // Up to 25 files not in the bin whose name holds the query.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // "# <name>", a blank line and the text; files that are not text are described, not downloaded.
    std::string fetch(std::string_view fileID) override;
    // The new document's item; its subtitle is the link that opens it.
    TarvikConnectorItem save(const std::string& name, const std::string& text);

    // "Doc", "Sheet", "Slides", "Image", "Text", "PDF" or "File".
    static std::string shortKindName(std::string_view mimeType);
};
