#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/Dialog/DialogBlock.hpp"
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikUI/Tools/TokenText.hpp"
#include "TarvikUI/Versions/Version.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvikAppStore;

// The two faces of a project whose conversation is still empty: the prompt to start it, and the
// project's own instructions and files. Coded as its raw value.
#define TARVIK_ENUMERATE_PROJECT_PANE(X) X(chat) X(library)
enum class TarvikProjectPane { TARVIK_ENUMERATE_PROJECT_PANE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikProjectPane, TARVIK_ENUMERATE_PROJECT_PANE)

namespace tarvik::projectPane {
std::vector<TarvikProjectPane> allCases();
// The text of "project.pane." and the raw value.
std::string localizedName(TarvikProjectPane pane);
} // namespace tarvik::projectPane

// The conversation screen of one project or making tool: a top bar with the model, the thread of
// blocks (or, while it is empty, the project's own material) and the composer underneath. It keeps
// only what the person is typing, the chosen pane and the like or dislike per reply; everything
// lasting comes from its owner, and every action goes back to the owner through a callback.
struct TarvikDialogScreen {
    using Callback = std::function<void()>;
    using Blocks = TarvikDialogBlocks;

    // The composer's tool, platform, lists, mode and actions; its `chatTool` is the tool this
    // conversation belongs to.
    TarvikComposerBindings composerBindings = {};
    tarvik::views::Binding<std::optional<TarvikProject>> project =
        tarvik::views::Binding<std::optional<TarvikProject>>::constant(std::nullopt);
    Blocks blocks = std::make_shared<const std::vector<TarvikDialogBlock>>();
    std::optional<std::string> buildStatus = std::nullopt;
    std::optional<double> buildProgress = std::nullopt;
    // The made app's versions: from two on, a strip over the last preview card opens their sheet.
    std::vector<TarvikVersion> versions = {};
    // Only seeds whether the versions sheet is open when the screen first shows.
    bool versionsInitiallyOpen = false;
    TarvikComposerUsage usage = TarvikComposerUsage::fine();
    std::string modelName;
    std::string modelEffort;
    Callback onMenu = [] {};
    Callback onOpenModels = [] {};
    Callback onAddProjectFile = [] {};
    Callback onExpandPreview = [] {};
    Callback onInstall = [] {};
    Callback onShare = [] {};
    std::function<void(const std::optional<TarvikDocumentRef>&)> onOpenCode = [](const auto&) {};
    Callback onRunOnPhone = [] {};
    Callback onPublish = [] {};
    std::shared_ptr<TarvikAppStore> previewStore = nullptr;
    // A version run from the versions sheet, once the sheet is set to close.
    std::function<void(const TarvikVersion&)> onRunVersion = [](const TarvikVersion&) {};
    std::function<void(const tarvik::Uuid&, TarvikAgentMessageAction)> onAgentAction = [](const tarvik::Uuid&,
                                                                                          TarvikAgentMessageAction) {};
    std::function<void(const TarvikTokenTarget&)> onOpenToken = [](const TarvikTokenTarget&) {};
    std::function<void(const std::string&, const std::vector<TarvikComposerAttachment>&)> onSend =
        [](const std::string&, const std::vector<TarvikComposerAttachment>&) {};
    Callback onStop = [] {};
    std::function<void(const tarvik::Uuid&, const TarvikAgentQuestion&, std::int64_t)> onAnswerQuestion =
        [](const tarvik::Uuid&, const TarvikAgentQuestion&, std::int64_t) {};
    std::function<void(const tarvik::Uuid&)> onConfirmWorkPlan = [](const tarvik::Uuid&) {};

    // The id of the thread's bottom anchor, which every scroll to the end aims at.
    static constexpr std::string_view bottomAnchor = "thread-bottom";

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The identity of the last preview card in the thread; none without one.
    std::optional<tarvik::Uuid> lastPreviewCardID() const;
    // The project's name, or the text that says there is none.
    std::string projectName() const;
    // The composer's placeholder: the chosen tool's, else by whether the thread has begun.
    std::string placeholderKey() const;
    // The row identity of each block: its id, with its position added where an earlier block
    // already took that id, so no two rows ever share state.
    static std::vector<std::string> rowIdentities(const std::vector<TarvikDialogBlock>& blocks);

private:
    struct Local;
    struct BlockRow;

    const std::vector<TarvikDialogBlock>& shownBlocks() const;
    tarvik::views::View activeThreadBody(const Local& local) const;
    tarvik::views::View emptyProjectBody(tarvik::views::ViewContext& context, const Local& local) const;
    tarvik::views::View projectHeader(tarvik::views::ViewContext& context) const;
    tarvik::views::View paneSwitcher(tarvik::views::ViewContext& context, const Local& local) const;
    tarvik::views::View emptyChatPrompt(tarvik::views::ViewContext& context) const;
    tarvik::views::View composerView(const Local& local) const;
    void send(const Local& local, const std::string& text) const;
    tarvik::views::View versionsSheet(const Local& local) const;

    tarvik::views::View blockView(tarvik::views::ViewContext& context, const Local& local,
                                  const TarvikDialogBlock& block) const;
    tarvik::views::View agentBlock(tarvik::views::ViewContext& context, const Local& local, const tarvik::Uuid& id,
                                   const std::string& text) const;
    tarvik::views::View agentButton(tarvik::views::ViewContext& context, const std::string& symbol,
                                    const std::string& label, std::function<void()> action) const;
    tarvik::views::View userBubble(tarvik::views::ViewContext& context, const std::string& text) const;
    tarvik::views::View titledPlan(tarvik::views::ViewContext& context, const TarvikDialogBlock::AgentPlan& plan) const;
};
