#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The person's Figma account and the frames of a design file, from a pasted file link or key.
// Every file opened is remembered in a short list of recent files.
class TarvikFigmaConnector final : public TarvikKeyedConnector<TarvikConnectorKind::figma> {
public:
    struct RecentFile {
        std::string key;
        std::string name;
        bool operator==(const RecentFile&) const = default;
    };

    static constexpr std::string_view recentFilesKey = "connector.figma.recentFiles";
    static constexpr std::size_t recentFilesKept = 8;

    // A link or key: the file's frames, components and sections (the file is remembered).
    // Anything else, the empty query included: the account, then the remembered files.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // Understands every id that search and importFrames hand out.
    std::string fetch(std::string_view itemId) override;

    // The frames of the file a pasted link (or bare key) names; remembers the file. A text that
    // names no file fails with "figma.badlink".
    std::vector<TarvikConnectorItem> importFrames(std::string_view link);

    // The remembered files, newest first.
    static std::vector<RecentFile> recentFiles();
    static void remember(std::string_view fileKey, std::string_view name);
    // The file key of a Figma link, or of a bare key of 15 or more letters and digits.
    static std::optional<std::string> fileKey(std::string_view text);
};
