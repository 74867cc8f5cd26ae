#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Composer/Dictation.hpp"
#include "TarvikUI/Connectors/PluginHash.hpp"
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// How much room the screen gives sideways; none where the screen says nothing.
enum class TarvikSizeClass { compact, regular };
struct TarvikHorizontalSizeClassKey {
    using Value = std::optional<TarvikSizeClass>;
    static Value defaultValue() { return std::nullopt; }
};

// The horizontal size class of a host `width` points wide: regular from 600 points (a tablet's whole
// screen, a wide window), compact below (a phone held upright, a narrow window).
TarvikSizeClass tarvikHorizontalSizeClass(double width);
// `content` filling its host, told the horizontal size class of the width the host gives it, again
// whenever that width changes.
tarvik::views::View tarvikSizeClassedByWidth(tarvik::views::View content);

// What the dictation controllers of the composers below run on; none: this desktop's own.
struct TarvikDictationServicesKey {
    using Value = std::function<TarvikDictation::Services()>;
    static Value defaultValue() { return nullptr; }
};

// One attachment waiting to go with the next message; a picture carries its bytes.
struct TarvikComposerAttachment {
    tarvik::Uuid id;
    std::string name;
    std::string icon;
    std::optional<std::string> imageData;

    friend bool operator==(const TarvikComposerAttachment&, const TarvikComposerAttachment&) = default;
};

// How the composer shows the person's remaining credits: a chip with the number, or nothing.
struct TarvikComposerUsage {
    struct Low {
        int creditsLeft = 0;
        friend bool operator==(const Low&, const Low&) = default;
    };
    struct Fine {
        friend bool operator==(const Fine&, const Fine&) = default;
    };
    std::variant<Low, Fine> value = Fine{};

    static TarvikComposerUsage low(int creditsLeft) { return {Low{creditsLeft}}; }
    static TarvikComposerUsage fine() { return {Fine{}}; }
    friend bool operator==(const TarvikComposerUsage&, const TarvikComposerUsage&) = default;
};

// Where the agent runs; the composer keeps it for its owner.
struct TarvikComposerRuntime {
    struct Local {
        bool available = false;
        friend bool operator==(const Local&, const Local&) = default;
    };
    struct Cloud {
        friend bool operator==(const Cloud&, const Cloud&) = default;
    };
    std::variant<Local, Cloud> value = Cloud{};
    friend bool operator==(const TarvikComposerRuntime&, const TarvikComposerRuntime&) = default;
};

// The message input bar of the phone-style screens. The owner hands it the text, the attachments,
// the tool and the mode as bindings and everything else as values, and hears of a finished message
// through `onSend` (text and attachments stay: the owner clears them). "@", "/" and "#" typed at
// the end of the text open a picker above the card; dictation writes into the text.
struct TarvikComposerView {
    enum class RightIdentity { dictate, keyboard, send, stop };

    tarvik::views::Binding<std::string> text;
    tarvik::views::Binding<std::vector<TarvikComposerAttachment>> attachments;
    std::optional<std::string> projectName{};
    TarvikPlatform platform = TarvikPlatform::ios;
    std::function<void(TarvikPlatform)> onPlatform = [](TarvikPlatform) {};
    std::optional<TarvikTool> lockedByTool{};
    TarvikComposerRuntime runtime{};
    std::optional<std::string> status{};
    std::optional<double> progress{};
    std::optional<double> debugMorph{};
    std::optional<tarvik::views::Binding<int>> focusNonce{};
    std::optional<tarvik::views::Binding<int>> collapseNonce{};
    std::string placeholderKey = "composer.input.placeholder";
    TarvikComposerUsage usage{};
    std::vector<TarvikMentionItem> mentionItems{};
    std::optional<tarvik::views::Binding<int>> mentionInsertNonce{};
    std::optional<tarvik::views::Binding<std::optional<TarvikMentionItem>>> pendingMentionInsert{};
    std::vector<TarvikSkill> skills{};
    std::optional<tarvik::views::Binding<std::optional<TarvikTool>>> tool{};
    tarvik::views::Binding<TarvikMode> mode;
    bool hasProject = false;
    // In a desktop window Return alone sends, as every other composer there does; Shift-Return
    // still breaks the line.
    bool returnSends = false;
    std::function<void(const std::string& text, const std::vector<TarvikSkill>& skills)> onSend =
        [](const std::string&, const std::vector<TarvikSkill>&) {};
    std::function<void()> onStop = [] {};
    std::function<void()> onAddAttachment = [] {};
    std::function<void(const std::string&)> onSpeechTranscript = [](const std::string&) {};
    std::function<void()> onSpeechEnded = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // ---- The rules the view applies, each a function of what it reads ----
    // The face of the right-hand button: stop while a status shows, the keyboard while dictation
    // is armed, send while the text holds more than white space, else dictate.
    static RightIdentity rightIdentity(bool hasStatus, bool dictationArmed, std::string_view text);
    // What `send` reports for a trimmed text: each applied skill's "/" command, then the text.
    static std::string message(const std::vector<TarvikSkill>& applied, std::string_view trimmed);
    // The text as dictation writes it: the anchor and the transcript, one space between them.
    static std::string merged(std::string_view anchor, std::string_view transcript);
    // The text after `beginMention`: an "@" at the end, after a space unless the text is empty or
    // ends in white space; unchanged while a mention is typed.
    static std::string withMentionBegun(std::string_view text);
    // The text after choosing a mention: the mention being typed (or a new one) replaced by the
    // item's token and one space.
    static std::string withMention(std::string_view text, const TarvikMentionItem& item);
    // The text after choosing a connector tag: the tag being typed, or the end, gets "#" and the
    // kind's identifier and one space.
    static std::string withPlugin(std::string_view text, const TarvikPluginRef& plugin);
    // The text after choosing a skill: the typed command taken out and spaces and tabs trimmed.
    static std::string withSkillTaken(std::string_view text);
    // The connector tags offered while a "#" tag (and no mention) is typed: the capability
    // connectors, connected first, each group by title, filtered by the query.
    static std::optional<std::vector<TarvikPluginRef>> pluginFiltered(
        std::string_view text, const std::function<bool(TarvikConnectorKind)>& isConnected);
    // The skill a typed "/" command names, when no mention or tag is typed.
    static std::optional<TarvikSkill> skillHint(std::string_view text, bool pluginsShown,
                                                const std::vector<TarvikSkill>& skills);
    // The skills offered while a "/" command is typed that names none.
    static std::optional<std::vector<TarvikSkill>> skillFiltered(std::string_view text, bool pluginsShown,
                                                                 const std::vector<TarvikSkill>& skills);
    // Whether the registry's client for `kind` holds its key or token now.
    static bool registryConnected(TarvikConnectorKind kind);
};

// What the owner of a screen with a composer binds to it: the chosen tool, the platform, the mention
// and skill lists, the attachment list, the mode and the composer's own actions. The start screen
// and the conversation screen take it alike and hand it on whole.
struct TarvikComposerBindings {
    tarvik::views::Binding<std::optional<TarvikTool>> tool =
        tarvik::views::Binding<std::optional<TarvikTool>>::constant(std::nullopt);
    // The tool the conversation belongs to; never written.
    std::optional<TarvikTool> chatTool = std::nullopt;
    TarvikPlatform platform = TarvikPlatform::ios;
    std::vector<TarvikMentionItem> mentionItems = {};
    std::optional<tarvik::views::Binding<int>> mentionInsertNonce = std::nullopt;
    std::optional<tarvik::views::Binding<std::optional<TarvikMentionItem>>> pendingMentionInsert = std::nullopt;
    std::vector<TarvikSkill> skills = {};
    // The owner's attachment list; without one the screen keeps its own.
    std::optional<tarvik::views::Binding<std::vector<TarvikComposerAttachment>>> attachments = std::nullopt;
    tarvik::views::Binding<TarvikMode> mode = tarvik::views::Binding<TarvikMode>::constant(TarvikMode::build);
    bool hasProject = false;
    std::function<void()> onAttach = [] {};
    std::function<void(TarvikPlatform)> onPlatform = [](TarvikPlatform) {};
    std::function<void(const std::string&)> onSpeechTranscript = [](const std::string&) {};
    std::function<void()> onSpeechEnded = [] {};

    // The attachment list in use: the owner's, else the screen's own.
    tarvik::views::Binding<std::vector<TarvikComposerAttachment>> attachmentsInUse(
        const tarvik::views::Binding<std::vector<TarvikComposerAttachment>>& own) const
    {
        return attachments.value_or(own);
    }
    // The composer over these, the screen's text and the attachment list in use, locked to the
    // chosen tool or else the conversation's; the screen adds what is its own.
    TarvikComposerView composer(
        tarvik::views::Binding<std::string> text,
        const tarvik::views::Binding<std::vector<TarvikComposerAttachment>>& ownAttachments) const;
};

// The composer's one primary control: stop, keyboard, send or dictate, cross-fading between faces.
struct TarvikComposerRightButton {
    TarvikComposerView::RightIdentity identity = TarvikComposerView::RightIdentity::dictate;
    std::function<void()> onTap = [] {};

    static std::string accessibilityLabel(TarvikComposerView::RightIdentity identity);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
