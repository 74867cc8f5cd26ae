#pragma once

#include "TarvikKit/Usage/UsageLedger.hpp"
#include "TarvikMacApp/Library/MacFont.hpp"
#include "TarvikMacApp/Library/MacTheme.hpp"
#include "TarvikMacApp/Library/RunLocation.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// Key paths of what a lenient read had to drop ("folders[1].chats", "settings.ledger"), so that
// the file can be kept aside before anything is saved over it.
using ReadLosses = std::vector<std::string>;

} // namespace tarvik

// Everything the person sets for the Mac application apart from the chats.
struct TarvikMacSettings {
    // The default of `hiredAgents`: nobody.
    static const std::vector<std::string> defaultTeam;

    TarvikMacTheme theme;
    TarvikMacFont font;
    double translucency = 0.5;
    std::optional<std::string> backgroundPath;
    double backgroundStrength = 0.6;
    std::string displayName;
    std::string handle;
    std::string email;
    std::optional<std::string> avatarPath;
    std::string modelName = "Claude Opus 5";
    TarvikRunLocation defaultRun;
    std::optional<std::string> githubToken;
    std::optional<std::string> mediaKey;
    std::vector<std::string> hiredAgents = defaultTeam;
    TarvikUsageLedger ledger;

    // The opacity panels fill with: 1 for no translucency, down to 0.15.
    double panelOpacity() const;
    // The opacity of the background picture under the veil: 0 when hidden, up to 0.72.
    double veiledBackgroundOpacity() const;

    // Lenient: every field is read by its own key and takes its default when missing or unreadable;
    // only a value that is not an object fails. What had to be dropped is added to `losses`.
    static TarvikMacSettings read(const tarvik::json::Value& value, const tarvik::json::Path& path,
                                  tarvik::ReadLosses* losses = nullptr);

    friend bool operator==(const TarvikMacSettings&, const TarvikMacSettings&) = default;
};

template <>
struct tarvik::json::Coding<TarvikMacSettings> {
    static Value encode(const TarvikMacSettings& settings);
    static TarvikMacSettings decode(const Value& value, const Path& path)
    {
        return TarvikMacSettings::read(value, path);
    }
};
