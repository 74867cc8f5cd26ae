#pragma once

#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The home screen of the phone-style front end: a top bar with the menu, the model pill and
// settings, the product mark over a greeting in the middle of the free space, and the composer at
// the bottom. It keeps only the unsent text, its own attachments, the composer's two focus
// counters and the greeting; everything else comes from its owner, and every action goes back
// through a callback.
struct TarvikStartScreen {
    using Callback = std::function<void()>;
    using SendAction = std::function<void(const std::string& text, const std::vector<TarvikSkill>& skills)>;

    // What the screen is made from, in the order its owner names them. The history entries, the
    // effort action and the history action are taken and dropped: this screen shows no history
    // and no effort button.
    struct Arguments {
        TarvikComposerBindings composerBindings = {};
        bool hasSentFirstMessage = false;
        std::vector<TarvikHistoryEntry> continueEntries = {};
        // Shown instead of a greeting line when given.
        std::optional<std::string> headline = std::nullopt;
        std::string modelName;
        std::string modelEffort;
        Callback onMenu = [] {};
        Callback onSettings = [] {};
        Callback onOpenModels = [] {};
        Callback onOpenEffort = [] {};
        std::function<void(const TarvikHistoryEntry&)> onOpenHistory = [](const TarvikHistoryEntry&) {};
        SendAction onSend = [](const std::string&, const std::vector<TarvikSkill>&) {};
    };

    // The screen's own state, kept while its place in the view tree lives.
    struct Local {
        tarvik::views::Binding<std::string> text;
        tarvik::views::Binding<std::vector<TarvikComposerAttachment>> attachments;
        tarvik::views::Binding<int> focusNonce;
        tarvik::views::Binding<int> collapseNonce;
    };

    static constexpr double markSize = 40;

    explicit TarvikStartScreen(Arguments arguments);

    TarvikComposerBindings composerBindings;
    // The screen draws alike either way.
    bool hasSentFirstMessage = false;
    std::string modelName;
    std::string modelEffort;
    Callback onMenu;
    Callback onSettings;
    Callback onOpenModels;
    SendAction onSend;
    // The greeting's first value; the screen keeps it from then on.
    std::optional<std::string> headline;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The composer the screen shows over its own state.
    TarvikComposerView composer(const Local& local) const;
    // What a send from the composer does: nothing for white space alone; otherwise the text goes to
    // `onSend` as the composer gave it, and then the text and the attachment list in use empty.
    void send(const Local& local, const std::string& text, const std::vector<TarvikSkill>& skills) const;
    // "tool." + the tool's raw value + ".placeholder" for a chosen tool, else the composer's own.
    static std::string placeholderKey(const std::optional<TarvikTool>& tool);
};
