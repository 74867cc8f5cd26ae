#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The Notion objects the person's integration key can see, found by title, and a page read as
// plain text.
class TarvikNotionConnector final : public TarvikKeyedConnector<TarvikConnectorKind::notion> {
public:
    static constexpr std::string_view version = "2022-06-28";

    // At most ten objects of Notion's search for the query.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The text of the page's first hundred top-level blocks, one block a line.
    std::string fetch(std::string_view itemId) override;
};
