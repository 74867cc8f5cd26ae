#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"
#include "TarvikServices/Toolbox/ToolArtifact.hpp"
#include "TarvikUI/Library/Library.hpp"
#include "TarvikViews/Observation.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the making window does: a person picks a tool, writes a request, and the generation service
// makes it; a made thing is kept in the library when the person saves it. Lives on the main thread;
// the service is asked on workers.
class TarvikMaking {
public:
    enum class Page { home, request, library };

    // `library` must outlive this.
    TarvikMaking(TarvikKieClient client, TarvikLibraryStore& library, tarvik::WorkHandoff::Post post);

    // A media job's longest wait, in seconds.
    static constexpr double mediaTimeout = 300;
    static bool isWritingTool(TarvikTool tool);
    // How long ago a made thing was made, as the design screen lists it ("5 min ago").
    static std::string ageText(tarvik::Date made, tarvik::Date now);

    // The request step, with the tool chosen or (none) its strip shown.
    void pick(std::optional<TarvikTool> tool);
    void showHome();
    void showLibrary();
    // Asks the service for the request's thing; without a stored key, asks for one first.
    void make();
    // Checks a pasted key with the service and keeps it only when the service accepts it; then
    // goes on with the make that asked for it.
    void submitKey(const std::string& key);
    void dismissKeySheet();
    // Keeps a made thing in the library, the request as its source.
    void save(const TarvikToolArtifact& artifact);
    // The library's item opened: its card when this window made it in this run, else its plate.
    void open(const TarvikMadeItem& item);
    void closeOpened();
    // The artifact this window saved in this run as `itemID`.
    std::optional<TarvikToolArtifact> madeThisRun(const tarvik::Uuid& itemID) const;

    TarvikLibraryStore& library() const { return m_library; }

    tarvik::views::Tracked<Page> page{Page::home};
    tarvik::views::Tracked<std::optional<TarvikTool>> tool{std::nullopt};
    tarvik::views::Tracked<std::string> request{std::string()};
    tarvik::views::Tracked<bool> making{false};
    // What the last make gave, shown in cards.
    tarvik::views::Tracked<std::vector<TarvikToolArtifact>> made{std::vector<TarvikToolArtifact>()};
    tarvik::views::Tracked<std::optional<std::string>> failure{std::nullopt};
    tarvik::views::Tracked<std::optional<std::string>> saveFailure{std::nullopt};
    tarvik::views::Tracked<bool> askingForKey{false};
    tarvik::views::Tracked<bool> checkingKey{false};
    tarvik::views::Tracked<std::optional<std::string>> keyFailure{std::nullopt};
    tarvik::views::Tracked<std::optional<TarvikMadeItem>> opened{std::nullopt};

private:
    TarvikKieClient m_client;
    TarvikLibraryStore& m_library;
    // Library item id → what this window made under it in this run (the library keeps no content).
    std::map<tarvik::Uuid, TarvikToolArtifact> m_saved;
    // A make waits for a key while the key sheet is up.
    bool m_makeAfterKey = false;
    tarvik::WorkHandoff m_work;
};
