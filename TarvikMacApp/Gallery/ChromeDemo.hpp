#pragma once

#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Dialog/DialogBlock.hpp"
#include "TarvikUI/Publishing/Beta.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikPhoneStart;

// What the chrome demo reads from the launch switches, worked out afresh from the list it holds
// each time one is asked for. Every switch is matched as a whole argument, but "-barVariant=",
// which is matched as a prefix.
struct ChromeDemoSwitches {
    std::vector<std::string> arguments;

    // The screen under the drawer; the first that applies wins, in this order.
    enum class Screen { preview, dialog, beta, start, bare };
    // What the bare chrome screen shows under its bar.
    enum class ContentArea { startPlaceholder, dialogPlaceholder, appPreview, betaTitle };
    // What opens by itself when the demo comes on screen, and after how many seconds.
    struct AutoOpen {
        enum class What { drawer, attachSheet };
        What what;
        double delay;
        friend bool operator==(const AutoOpen&, const AutoOpen&) = default;
    };

    bool has(std::string_view flag) const;

    bool previewDemo() const;
    bool dialogDemo() const;
    bool betaDemo() const;
    bool startDemo() const;
    Screen screen() const;

    std::int64_t barVariant() const;
    std::optional<std::string> barRightGlyph() const;
    // The bar's pill for a variant, showing `mode` where it is a mode pill.
    TarvikBarPill barPill(TarvikMode mode) const;
    bool barOverContent() const;
    ContentArea contentArea() const;

    TarvikComposerUsage composerUsage() const;
    // Whether the conversation screen shows the finished conversation rather than the one in progress.
    bool finishedConversation() const;
    // The conversation screen's status text and progress, with "-demoDialog" only.
    std::optional<std::string> buildStatus() const;
    std::optional<double> buildProgress() const;
    bool showsVersions() const;
    bool versionsInitiallyOpen() const;
    bool startScreenAfterFirstMessage(bool hasSentMessage) const;
    bool emptySidebar() const;
    std::optional<AutoOpen> autoOpen() const;

    // Each made afresh, with new ids, at every call.
    std::vector<TarvikDialogBlock> dialogBlocks() const;
    std::vector<TarvikBetaBuild> betaDemoBuilds() const;
};

// The sample content the demo's screens are given.
namespace ChromeDemoSamples {

// The thought of both conversations.
inline constexpr std::string_view thought = "Keep Home to today's list and one add screen.";
// The name the sidebar shows for the account.
inline constexpr std::string_view accountName = "Maya Lindqvist";

// "Habit Tracker" and "Portfolio Site", new ids, updated just now.
std::vector<TarvikProject> projects();
// The project the conversation screen is about, under a new id.
TarvikProject conversationProject();
// Five blocks, ending in a preview card without actions.
std::vector<TarvikDialogBlock> inProgressConversation();
// Ten blocks, ending in the preview card with actions and the output actions.
std::vector<TarvikDialogBlock> finishedConversation();
// The photo grid's swatch `index` (0 to 7, row by row, two to a row).
tarvik::views::Color swatch(int index);

} // namespace ChromeDemoSamples

// The demo's state: created with the view's identity and dropped with it. The delayed openings
// hold it weakly, so one that fires after the demo is gone finds nothing to touch.
struct ChromeDemoState {
    tarvik::views::Tracked<bool> drawerOpen{false};
    tarvik::views::Tracked<bool> showAdd{false};
    tarvik::views::Tracked<TarvikMode> mode{TarvikMode::build};
    tarvik::views::Tracked<std::optional<TarvikTool>> tool;
    tarvik::views::Tracked<std::vector<TarvikHistoryEntry>> history;
    const std::vector<TarvikProject> demoProjects = ChromeDemoSamples::projects();
    tarvik::views::Tracked<bool> hasSentMessage{false};
    tarvik::views::Tracked<bool> fullscreenPreview{false};
    tarvik::views::Tracked<int> hudNonce{0};
    // The start screen's owner, made when the start screen is first shown.
    std::shared_ptr<TarvikPhoneStart> startOwner;

    ChromeDemoState();

    // A delete removes every entry under the acted-on entry's id; rename and pin change nothing.
    void historyAction(const TarvikHistoryEntry& entry, const TarvikHistoryAction& action);
};

// Schedules what the switches open by themselves when the demo comes on screen, through `schedule`
// (seconds from now, then the block), holding `state` only weakly.
void chromeDemoOnAppear(const ChromeDemoSwitches& switches, std::weak_ptr<ChromeDemoState> state,
                        const std::function<void(double, std::function<void()>)>& schedule);

// The phone chrome put together over sample data: the drawer with the sidebar over one screen
// chosen by the launch switches, the attach sheet and the automatic openings. The switches come
// from the launch arguments in the environment (`TarvikGalleryArgumentsKey`), read at every
// evaluation.
struct ChromeDemoView {
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
