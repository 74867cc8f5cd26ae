/*
 * Decides what a message composer does with its text, skills, mentions, plugins and dictation. The
 * static functions of TarvikComposerView hold the rules for text and button; a
 * TarvikComposerSession, built by make() from the view's inputs and the context's state, reads the
 * text binding, applies those rules and writes the result back through write(). Dictation starts
 * in handleRightButton(), which sets the anchor that transcriptChanged() merges results onto.
 * Sending, the keyboard button or an edit from elsewhere stops it and calls onSpeechEnded.
 */
#include "TarvikUI/Composer/ComposerView.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Composer/ComposerSession.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/Skills/SlashQuery.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/GeometryReader.hpp"

#include <algorithm>

using namespace tarvik::views;

// The bound is inclusive: a width of 599.5 is compact, 600 is regular.
TarvikSizeClass tarvikHorizontalSizeClass(double width)
{
    constexpr double regularFrom = 600;
    return width >= regularFrom ? TarvikSizeClass::regular : TarvikSizeClass::compact;
}

View tarvikSizeClassedByWidth(View content)
{
    return GeometryReader([content](const GeometryProxy& proxy) {
        return content.frame({.width = proxy.size.width, .height = proxy.size.height})
            .environment<TarvikHorizontalSizeClassKey>(tarvikHorizontalSizeClass(proxy.size.width));
    });
}

namespace {

// Empty text gives false, so withMentionBegun() has to test for it separately.
bool endsInWhitespace(std::string_view text)
{
    return !text.empty() && tarvik::text::holdsWhitespaceOrNewline(tarvik::text::suffix(text, 1));
}

} // namespace

// ---- Rules ----

TarvikComposerView TarvikComposerBindings::composer(
    Binding<std::string> text, const Binding<std::vector<TarvikComposerAttachment>>& ownAttachments) const
{
    // The lock takes the tool chosen at this moment and falls back to chatTool when there is none.
    return TarvikComposerView{
        .text = std::move(text),
        .attachments = attachmentsInUse(ownAttachments),
        .platform = platform,
        .onPlatform = onPlatform,
        .lockedByTool = tool.get() ? tool.get() : chatTool,
        .mentionItems = mentionItems,
        .mentionInsertNonce = mentionInsertNonce,
        .pendingMentionInsert = pendingMentionInsert,
        .skills = skills,
        .tool = tool,
        .mode = mode,
        .hasProject = hasProject,
        .onAddAttachment = onAttach,
        .onSpeechTranscript = onSpeechTranscript,
        .onSpeechEnded = onSpeechEnded,
    };
}

// The order of the tests is the priority. With a status present and "hi" typed the result is stop,
// not send; while dictation is armed it is keyboard whatever the text. Text of nothing but
// whitespace counts as empty and gives dictate, in line with send(), which refuses such text.
TarvikComposerView::RightIdentity TarvikComposerView::rightIdentity(bool hasStatus, bool dictationArmed,
                                                                    std::string_view text)
{
    if (hasStatus)
        return RightIdentity::stop;
    if (dictationArmed)
        return RightIdentity::keyboard;
    if (!tarvik::text::trimmingWhitespaceAndNewlines(text).empty())
        return RightIdentity::send;
    return RightIdentity::dictate;
}

// Commands "/a" and "/b" with the text "hi" give "/a /b hi". Without skills the text goes out as
// it is, with no leading space.
std::string TarvikComposerView::message(const std::vector<TarvikSkill>& applied, std::string_view trimmed)
{
    if (applied.empty())
        return std::string(trimmed);
    std::vector<std::string> commands;
    for (const TarvikSkill& skill : applied)
        commands.push_back(skill.slashToken());
    return tarvik::text::joined(commands, " ") + " " + std::string(trimmed);
}

// An empty side adds no separating space: "Buy" and "milk" give "Buy milk", while an empty anchor
// gives just "milk".
std::string TarvikComposerView::merged(std::string_view anchor, std::string_view transcript)
{
    if (anchor.empty())
        return std::string(transcript);
    if (transcript.empty())
        return std::string(anchor);
    return std::string(anchor) + " " + std::string(transcript);
}

// A mention already being typed is left alone, so no second "@" is added. Otherwise "hi" becomes
// "hi @", and "hi " also becomes "hi @".
std::string TarvikComposerView::withMentionBegun(std::string_view text)
{
    if (TarvikMentionQuery::active(text))
        return std::string(text);
    if (text.empty() || endsInWhitespace(text))
        return std::string(text) + "@";
    return std::string(text) + " @";
}

// Without an active mention one is begun first, so both cases end in the same replacement: the
// text before the query is kept and the item's token takes the place of the rest. Should the query
// find nothing even then, the token is appended.
std::string TarvikComposerView::withMention(std::string_view text, const TarvikMentionItem& item)
{
    std::string next = TarvikMentionQuery::active(text) ? std::string(text) : withMentionBegun(text);
    const std::string token = item.insertToken() + " ";
    if (const auto typed = TarvikMentionQuery::active(next))
        return next.substr(0, typed->from) + token;
    return next + token;
}

std::string TarvikComposerView::withPlugin(std::string_view text, const TarvikPluginRef& plugin)
{
    const std::string tag = plugin.insertToken() + " ";
    if (const auto typed = TarvikHashQuery::active(text))
        return std::string(text.substr(0, typed->start)) + tag;
    return std::string(text) + tag;
}

std::string TarvikComposerView::withSkillTaken(std::string_view text)
{
    if (const auto typed = TarvikSlashQuery::active(text))
        text = text.substr(0, typed->from);
    return std::string(tarvik::text::trimmingSpacesAndTabs(text));
}

// No value means that no plugin query is being typed, or that a mention is, which takes
// precedence. A list that is present but empty means that a query is active and nothing matched.
std::optional<std::vector<TarvikPluginRef>> TarvikComposerView::pluginFiltered(
    std::string_view text, const std::function<bool(TarvikConnectorKind)>& isConnected)
{
    if (TarvikMentionQuery::active(text))
        return std::nullopt;
    const auto typed = TarvikHashQuery::active(text);
    if (!typed)
        return std::nullopt;
    // Each title is lowercased once here, not at every comparison of the sort.
    std::vector<TarvikPluginRef> plugins = TarvikHashQuery::catalog(isConnected);
    std::vector<std::pair<std::string, TarvikPluginRef>> keyed;
    for (const TarvikPluginRef& plugin : plugins)
        keyed.emplace_back(tarvik::text::lowercased(plugin.title()), plugin);
    // Connected plugins come first, then titles in lowercase order: a connected "Zed" precedes an
    // unconnected "Alpha". The sort is stable, so equal entries keep their catalog order.
    std::ranges::stable_sort(keyed, [](const auto& left, const auto& right) {
        if (left.second.isConnected != right.second.isConnected)
            return left.second.isConnected;
        return left.first < right.first;
    });
    plugins.clear();
    for (const auto& [title, plugin] : keyed)
        plugins.push_back(plugin);
    return TarvikHashQuery::filtered(plugins, typed->query);
}

std::optional<TarvikSkill> TarvikComposerView::skillHint(std::string_view text, bool pluginsShown,
                                                         const std::vector<TarvikSkill>& skills)
{
    if (pluginsShown || TarvikMentionQuery::active(text))
        return std::nullopt;
    return TarvikSlashQuery::matchedHint(text, skills);
}

// Gives way to skillHint(): once the text names a skill that matchedHint() finds, this returns no
// value, so for the same arguments the hint and the list are never both present.
std::optional<std::vector<TarvikSkill>> TarvikComposerView::skillFiltered(std::string_view text, bool pluginsShown,
                                                                          const std::vector<TarvikSkill>& skills)
{
    if (pluginsShown || TarvikMentionQuery::active(text))
        return std::nullopt;
    const auto typed = TarvikSlashQuery::active(text);
    if (!typed || TarvikSlashQuery::matchedHint(text, skills))
        return std::nullopt;
    return TarvikSlashQuery::filtered(skills, typed->query);
}

// A kind with no client in the registry counts as not connected.
bool TarvikComposerView::registryConnected(TarvikConnectorKind kind)
{
    const auto client = TarvikConnectorRegistry::shared().connector(kind);
    return client && client->isConnected();
}

// ---- State and what the composer does ----

TarvikComposerSession TarvikComposerSession::make(const TarvikComposerView& view, ViewContext& context)
{
    const auto sizeClass = context.env<TarvikHorizontalSizeClassKey>();
    return TarvikComposerSession{
        .view = std::make_shared<const TarvikComposerView>(view),
        .appliedSkills = context.state<std::vector<TarvikSkill>>("appliedSkills"),
        .dictation = context
                         .lazyState<std::shared_ptr<TarvikDictation>>(
                             "dictation",
                             [services = context.env<TarvikDictationServicesKey>()] {
                                 // An environment without a services function falls back to the
                                 // machine's own services.
                                 return TarvikDictation::make(services ? services()
                                                                       : TarvikDictation::Services::machine());
                             })
                         .get(),
        .dictationNotice = context.state<std::optional<std::string>>("dictationNotice"),
        .showPlatform = context.state<bool>("showPlatform", false),
        .isFocused = context.state<bool>("isFocused", false),
        .dictationAnchor = context.state<std::string>("dictationAnchor"),
        .smoothedProgress = context.state<double>("smoothedProgress", 0),
        .indeterminatePhase = context.state<bool>("indeterminatePhase", false),
        .written = context.state<std::optional<std::string>>("written"),
        .reduceMotion = context.env<ReduceMotionKey>(),
        .colorScheme = context.env<ColorSchemeKey>(),
        .regularWidth = sizeClass == TarvikSizeClass::regular,
    };
}

// `written` is set before the text, so that textChanged() finds the two equal and doesn't take the
// composer's own write for an edit that ends dictation.
void TarvikComposerSession::write(std::string next) const
{
    written.set(next);
    view->text.set(std::move(next));
}

// Blank text returns before anything is touched, so applied skills stay and dictation goes on.
// Otherwise the skills are copied before their state is cleared, because onSend still needs them,
// and dictation is stopped and its end reported before onSend runs.
void TarvikComposerSession::send() const
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(view->text.get());
    if (trimmed.empty())
        return;
    const std::vector<TarvikSkill> applied = appliedSkills.get();
    const std::string composed = TarvikComposerView::message(applied, trimmed);
    appliedSkills.set({});
    dictation->stop();
    view->onSpeechEnded();
    view->onSend(composed, applied);
}

void TarvikComposerSession::beginMention() const
{
    isFocused.set(true);
    const std::string current = view->text.get();
    if (!TarvikMentionQuery::active(current))
        write(TarvikComposerView::withMentionBegun(current));
}

void TarvikComposerSession::applyMention(const TarvikMentionItem& item) const
{
    write(TarvikComposerView::withMention(view->text.get(), item));
    isFocused.set(true);
}

void TarvikComposerSession::applyPlugin(const TarvikPluginRef& plugin) const
{
    write(TarvikComposerView::withPlugin(view->text.get(), plugin));
    isFocused.set(true);
}

void TarvikComposerSession::applySkill(const TarvikSkill& skill) const
{
    write(TarvikComposerView::withSkillTaken(view->text.get()));
    std::vector<TarvikSkill> applied = appliedSkills.get();
    if (std::ranges::find(applied, skill.id, &TarvikSkill::id) == applied.end()) {
        applied.push_back(skill);
        // The lambda refers to locals of this call, so it must run before the function returns.
        const auto chips = appliedSkills;
        withAnimation(TarvikMotion::resolve(TarvikMotion::snap, reduceMotion),
                      [&chips, &applied] { chips.set(std::move(applied)); });
    }
    isFocused.set(true);
}

TarvikComposerView::RightIdentity TarvikComposerSession::rightIdentity() const
{
    return TarvikComposerView::rightIdentity(view->status.has_value(), dictation->isArmed(), view->text.get());
}

void TarvikComposerSession::handleRightButton() const
{
    switch (rightIdentity()) {
    case TarvikComposerView::RightIdentity::send: send(); return;
    case TarvikComposerView::RightIdentity::stop: view->onStop(); return;
    // This case is reached when the text is blank, so the trimmed anchor is empty. `written` takes
    // the untrimmed text before dictation starts; otherwise the unchanged text could pass for an
    // edit and stop it.
    case TarvikComposerView::RightIdentity::dictate: {
        const std::string current = view->text.get();
        dictationAnchor.set(tarvik::text::trimmingWhitespaceAndNewlines(current));
        written.set(current);
        isFocused.set(true);
        dictation->start();
        return;
    }
    case TarvikComposerView::RightIdentity::keyboard:
        dictation->stop();
        view->onSpeechEnded();
        return;
    }
}

// Each result is merged onto the anchor, not onto the current text, so it replaces the one before:
// with an empty anchor, "buy" and then "buy milk" leave "buy milk", not "buy buy milk". Results
// that come when dictation isn't listening are dropped. The owner is given the merged text, not
// the bare transcript.
void TarvikComposerSession::transcriptChanged(const std::string& transcript) const
{
    if (!dictation->isListening())
        return;
    const std::string next = TarvikComposerView::merged(dictationAnchor.get(), transcript);
    withAnimation(TarvikMotion::resolve(TarvikMotion::stream, reduceMotion), [this, &next] { write(next); });
    view->onSpeechTranscript(next);
}

// An unavailable phase without a message leaves an earlier notice in place.
void TarvikComposerSession::phaseChanged(const TarvikDictation::Phase& phase) const
{
    using Kind = TarvikDictation::Phase::Kind;
    if (phase.kind == Kind::requesting || phase.kind == Kind::listening)
        isFocused.set(true);
    if (phase.kind == Kind::unavailable && !phase.message.empty())
        dictationNotice.set(phase.message);
}

// Compares by value: a change that arrives at exactly the last written text doesn't count as an
// edit, and an unset `written` differs from every text.
void TarvikComposerSession::textChanged(const std::string& text) const
{
    // Typing or pasting while listening would be overwritten by the next partial result: the
    // person's edit ends the dictation as the keyboard button does, and stays.
    if (!dictation->isArmed() || written.get() == text)
        return;
    dictation->stop();
    view->onSpeechEnded();
}
