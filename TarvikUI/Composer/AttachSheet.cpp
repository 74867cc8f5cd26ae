/*
 * Builds the sheet from which a person picks a mode, attaches something or reaches a connector.
 * The view state sits in one bundle of bindings that the parts share. With no level pushed the
 * body shows the mode, attach and source tiers; with one pushed it shows that level's connectors
 * with a search field. Choosing a connector sets a binding that presents its sheet, and finishing
 * there may lead on to the Figma import. The presenting function at the end wraps the owner's
 * callbacks so that they also close the sheet, while a mode change goes straight to the caller's
 * binding.
 */
#include "TarvikUI/Composer/AttachSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/FigmaImportSheet.hpp"
#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"
#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/SearchField.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using Level = TarvikAttachSheet::Level;

namespace {

// False both for a kind without a registered connector and for one that is registered but not
// connected. The registry is asked again on each call; no result is kept here.
bool isConnected(TarvikConnectorKind kind)
{
    const auto connector = TarvikConnectorRegistry::shared().connector(kind);
    return connector && connector->isConnected();
}

// Zero-based. A mode missing from allModes gives the list's size, one past the last valid index,
// so check the result before using it as an index.
std::size_t modePosition(TarvikMode mode)
{
    return static_cast<std::size_t>(std::ranges::find(tarvik::allModes, mode) - tarvik::allModes.begin());
}

View sectionLabel(ViewContext& ctx, const std::string& text)
{
    return Text(text)
        .font(Typography::sectionLabel())
        .foregroundColor(themed(ctx, Colors::textSecondary()))
        .padding({.top = 0, .leading = 20, .bottom = 4, .trailing = 20});
}

// Decides which of two sheets a connector opens: these four get the OAuth sheet, every other kind
// the key sheet. A new kind lands on the key sheet unless it is added here.
bool usesAccount(TarvikConnectorKind kind)
{
    return kind == TarvikConnectorKind::drive || kind == TarvikConnectorKind::gmail ||
           kind == TarvikConnectorKind::outlook || kind == TarvikConnectorKind::calendar;
}

// The sheet's view state, shared by its parts.
struct SheetState {
    // Empty while the root page shows; otherwise the list that is open.
    Binding<std::optional<Level>> pushed;
    Binding<std::string> searchText;
    // Presents a connector's sheet while it holds a kind.
    Binding<std::optional<TarvikConnectorKind>> connecting;
    Binding<bool> showFigmaImport;
    // Set when the connection was started from the Figma import row, so that finishing it goes on
    // to the import. A row in a connector list does not set it.
    Binding<bool> openFigmaImportAfterConnect;
    // Moved when a connector sheet changed a stored key, so the lists ask the keychain again.
    Binding<int> connectionsChanged;
    // The sheet holds the keyboard focus while no field has it, so that Escape reaches it.
    Binding<bool> keyFocus;
    Animation navigation;

    // Only the level change is animated. The focus is claimed again for the new page, since Escape
    // is handled by the sheet itself.
    void push(Level level) const
    {
        withAnimation(navigation, [&] { pushed.set(level); });
        keyFocus.set(true);
    }
    // Clears the search too, so a query typed for one list does not filter the next one opened.
    // The search field goes away with the level, and the focus it may have held returns to the
    // sheet.
    void pop() const
    {
        withAnimation(navigation, [&] { pushed.set(std::nullopt); });
        searchText.set(std::string());
        keyFocus.set(true);
    }
    void finishConnecting() const
    {
        // Read before it is cleared, because the steps below depend on which connector was open.
        const auto kind = connecting.get();
        connecting.set(std::nullopt);
        if (kind != TarvikConnectorKind::figma)
            return;
        // Finishing does not prove success, so the connection is checked again. The import opens
        // only if it was asked for and Figma is now connected. Without a connection the request is
        // dropped below, so that a later connection from a list does not open the import unasked.
        if (openFigmaImportAfterConnect.get() && isConnected(TarvikConnectorKind::figma)) {
            openFigmaImportAfterConnect.set(false);
            showFigmaImport.set(true);
            return;
        }
        openFigmaImportAfterConnect.set(false);
    }
};

// The action only sets the binding; withConnectorSheets picks and presents the matching sheet. A
// connected kind keeps the same action, so its sheet can be opened again, and only the trailing
// mark differs.
View connectorRow(const SheetState& state, TarvikConnectorKind kind, bool showsHairline)
{
    TarvikRow row;
    row.icon = SystemImage(std::string(tarvik::connectorKind::symbol(kind)));
    row.title = tarvik::connectorKind::title(kind);
    row.subtitle = tarvik::connectorKind::summary(kind);
    row.trailing = isConnected(kind) ? TarvikRowTrailing::check() : TarvikRowTrailing::chevron();
    row.showsHairline = showsHairline;
    row.edgePadding = 20;
    row.action = [connecting = state.connecting, kind] { connecting.set(kind); };
    return View(std::move(row)).id(std::string(tarvik::rawName(kind)));
}

// Puts the page together from top to bottom: an introduction for plugins only, the connected and
// available groups, a notice if both are empty, and a footer. The listing is worked out anew from
// the current search text and connections, so a kind changes groups on the next build after it is
// connected.
View pushedContent(ViewContext& ctx, const SheetState& state, Level level)
{
    const Color secondary = themed(ctx, Colors::textSecondary());
    const auto listing = TarvikAttachSheet::listing(level, state.searchText.get());
    std::vector<View> blocks;
    if (level == Level::plugins)
        blocks.push_back(Text(TarvikL10n::s("plugins.intro"))
                             .font(Typography::caption())
                             .foregroundColor(secondary)
                             .fixedSize(false, true)
                             .padding({.top = 0, .leading = 20, .bottom = 16, .trailing = 20}));
    // Adds nothing for an empty group, so no heading stands without rows.
    auto section = [&](const std::string& label, const std::vector<TarvikConnectorKind>& kinds) {
        if (kinds.empty())
            return;
        blocks.push_back(sectionLabel(ctx, label));
        std::vector<View> rows;
        // Hairlines go between rows only. With three rows, indexes 0 and 1 get one because 1 < 3
        // and 2 < 3, and index 2 does not because 3 < 3 is false.
        for (std::size_t index = 0; index < kinds.size(); ++index)
            rows.push_back(connectorRow(state, kinds[index], index + 1 < kinds.size()));
        blocks.push_back(VStack({.spacing = 0}, std::move(rows)).padding(Edge::bottom, 24));
    };
    section(TarvikL10n::s("mcp.section.connected"), listing.connected);
    section(TarvikL10n::s(level == Level::servers ? "mcp.section.available.title" : "plugins.section.available"),
            listing.available);
    if (listing.connected.empty() && listing.available.empty())
        blocks.push_back(Text(TarvikL10n::s("sheet.search.empty"))
                             .font(Typography::body())
                             .foregroundColor(secondary)
                             .multilineTextAlignment(TextAlignment::center)
                             .frame({.maxWidth = infinity})
                             .padding(Edge::vertical, 32));
    blocks.push_back(Text(TarvikL10n::s(level == Level::servers ? "mcp.footer.privacy" : "plugins.footer"))
                         .font(Typography::caption())
                         .foregroundColor(secondary)
                         .fixedSize(false, true)
                         .padding({.top = 16, .leading = 20, .bottom = 32, .trailing = 20}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(blocks));
}

// Four square tiles, one per source; read as one element that offers each source as an action.
View attachTier(ViewContext& ctx, const std::function<void(TarvikAttachSource)>& onAttach)
{
    const Color primary = themed(ctx, Colors::textPrimary());
    std::vector<View> tiles;
    for (const TarvikAttachSource source : tarvik::allAttachSources) {
        View label =
            VStack({.spacing = 8},
                   {SystemImage(std::string(tarvik::symbol(source))).font(Font::system(22)).foregroundColor(primary),
                    Text(tarvik::localizedLabel(source)).font(Typography::caption()).foregroundColor(primary)})
                .frame({.maxWidth = infinity})
                .frame({.height = 78});
        tiles.push_back(
            Button([onAttach, source] { onAttach(source); },
                   tarvikGlass(std::move(label), TarvikGlassStyle::regularInteractive, RoundedRectangle(20)))
                .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                .id(std::string(tarvik::rawName(source))));
    }
    // Ignoring the children hides the tile buttons from assistive technology, so the loop below
    // gives the sources back as named actions that do the same as the tiles. Both loops walk the
    // same list, which keeps them in step.
    View tier = accessibilityElementIgnoringChildren(
                    HStack({.spacing = 8}, std::move(tiles)).padding(Edge::horizontal, 20))
                    .accessibilityLabel(TarvikL10n::s("attach.section.attach"));
    for (const TarvikAttachSource source : tarvik::allAttachSources)
        tier = tier.accessibilityAction(tarvik::localizedLabel(source), [onAttach, source] { onAttach(source); });
    return tier;
}

// The mode chips with the chosen mode's detail; read as one adjustable element.
View modeTier(ViewContext& ctx, const Binding<TarvikMode>& selectedMode, bool reduceMotion)
{
    const Color secondary = themed(ctx, Colors::textSecondary());
    std::vector<View> chips;
    // A chip writes its mode to the caller's binding and does not touch the sheet's presentation,
    // so the choice can be changed several times in one visit.
    for (const TarvikMode mode : tarvik::allModes)
        chips.push_back(
            View(TarvikChip{tarvik::localizedName(mode), std::nullopt, selectedMode.get() == mode, false,
                            TarvikFeedback::selection, [binding = selectedMode, mode] { binding.set(mode); }})
                .id(std::string(tarvik::rawName(mode))));
    chips.push_back(Spacer());
    const TarvikMode selected = selectedMode.get();
    // The mode's raw name is the text's identity, so another mode counts as a new view and fades
    // in instead of having its words swapped in place.
    View detail = Text(tarvik::localizedDetail(selected))
                      .font(Typography::sectionLabel())
                      .foregroundColor(secondary)
                      .id(std::string(tarvik::rawName(selected)))
                      .transition(Transition::opacityTransition());
    View tier = VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                       {HStack({.spacing = 8}, std::move(chips)), detail})
                    .animation(TarvikMotion::resolve(TarvikMotion::snap, reduceMotion), selected)
                    .padding(Edge::horizontal, 20);
    // The detail text is hidden along with the other children and comes back as the hint.
    tier = accessibilityElementIgnoringChildren(tier)
               .accessibilityLabel(TarvikL10n::s("context.section.mode"))
               .accessibilityValue(TarvikAttachSheet::modeAccessibilityValue(selected))
               .accessibilityHint(tarvik::localizedDetail(selected));
    tier = accessibilityAdjustableAction(tier, [binding = selectedMode](AccessibilityAdjustment step) {
        // Read when the step happens, not when the view was built, so repeated steps start from
        // the current mode.
        const std::size_t position = modePosition(binding.get());
        // Stepping up from the last mode gives allModes.size(), which the check below refuses. The
        // choice therefore stops at both ends instead of going round.
        const std::size_t next = step == AccessibilityAdjustment::increment ? position + 1 : position - 1;
        // Unsigned: stepping down from the first mode wraps past the end and is refused too.
        if (next < tarvik::allModes.size())
            binding.set(tarvik::allModes[next]);
    });
    return tier;
}

// The rows that lead to references, connectors, plugins and a Figma import.
View sourcesTier(const SheetState& state, const std::function<void()>& onReference)
{
    // The title key doubles as the row's id, so it must differ between rows. It is moved into the
    // id last, after the title has been looked up with it.
    auto sourceRow = [](std::string icon, std::string titleKey, std::string subtitleKey, TarvikRowTrailing trailing,
                        bool hairline, std::function<void()> action) {
        TarvikRow row;
        row.icon = SystemImage(std::move(icon));
        row.title = TarvikL10n::s(titleKey);
        row.subtitle = TarvikL10n::s(subtitleKey);
        row.trailing = std::move(trailing);
        row.showsHairline = hairline;
        row.edgePadding = 20;
        row.action = std::move(action);
        return View(std::move(row)).id(std::move(titleKey));
    };
    // Used only for the mark on the row. The tap asks again, because the connection may have
    // changed since this view was built.
    const bool figmaConnected = isConnected(TarvikConnectorKind::figma);
    return VStack({.spacing = 0},
                  {sourceRow("at", "attach.reference", "attach.reference.subtitle", TarvikRowTrailing::chevron(), true,
                             onReference),
                   sourceRow("server.rack", "mcp.sheet.title", "mcp.sheet.subtitle", TarvikRowTrailing::chevron(), true,
                             [state] { state.push(Level::servers); }),
                   sourceRow("puzzlepiece.extension", "context.source.plugins.title", "context.source.plugins.subtitle",
                             TarvikRowTrailing::chevron(), true, [state] { state.push(Level::plugins); }),
                   sourceRow("arrow.down.doc", "context.source.figma.title", "context.source.figma.subtitle",
                             figmaConnected ? TarvikRowTrailing::check()
                                            : TarvikRowTrailing::valueOnly(TarvikL10n::s("context.source.figma.value")),
                             false, [state] {
                                 if (isConnected(TarvikConnectorKind::figma)) {
                                     state.showFigmaImport.set(true);
                                     return;
                                 }
                                 // The wish to import is noted before the connector sheet is asked
                                 // for; finishConnecting reads it when that sheet is done.
                                 state.openFigmaImportAfterConnect.set(true);
                                 state.connecting.set(TarvikConnectorKind::figma);
                             })});
}

// The sheets the attach sheet presents: a connector's, and the Figma import.
View withConnectorSheets(View sheet, const SheetState& state,
                         const std::function<void(const TarvikConnectorItem&)>& onFigmaImport)
{
    // Only the fact that the number moves matters, not its value. It is passed separately from the
    // finishing callback, so a changed key and the end of the sheet are two distinct reports.
    const auto changed = [counter = state.connectionsChanged] { counter.set(counter.get() + 1); };
    sheet = sheet.sheet<TarvikConnectorKind>(
        state.connecting, [](const TarvikConnectorKind& kind) { return std::string(tarvik::rawName(kind)); },
        [state, changed](const TarvikConnectorKind& kind) -> View {
            if (usesAccount(kind))
                return TarvikOAuthConnectorSheet{kind, [state] { state.finishConnecting(); }, changed};
            return TarvikKeyConnectorSheet{kind, [state] { state.finishConnecting(); }, changed};
        });
    sheet = sheet.sheet(state.showFigmaImport, [state, pick = onFigmaImport] {
        // The import sheet is dismissed before the item is passed on. Closing it without a pick
        // dismisses it and passes nothing.
        return View(TarvikFigmaImportSheet{[state, pick](const TarvikConnectorItem& item) {
                                               state.showFigmaImport.set(false);
                                               pick(item);
                                           },
                                           [state] { state.showFigmaImport.set(false); }});
    });
    return sheet;
}

} // namespace

std::string TarvikAttachSheet::title(Level level)
{
    return TarvikL10n::s(level == Level::servers ? "mcp.sheet.title" : "plugins.title");
}

// Goes through the kinds in the order of allCases. A kind must belong to the level's category and,
// if there is a query, match it in title or summary; it then joins one of the two groups according
// to its connection. A search made only of spaces and tabs counts as none and lists the whole
// category.
TarvikAttachSheet::Listing TarvikAttachSheet::listing(Level level, std::string_view searchText)
{
    const auto category = level == Level::plugins ? tarvik::connectorKind::Category::capability
                                                  : tarvik::connectorKind::Category::context;
    // Spaces and tabs only: a line break is part of what was searched for.
    const std::string_view query = tarvik::text::trimmingSpacesAndTabs(searchText);
    Listing listing;
    for (const auto kind : tarvik::connectorKind::allCases()) {
        if (tarvik::connectorKind::category(kind) != category)
            continue;
        // The summary is looked up only for a kind whose title does not match.
        if (!query.empty() &&
            !tarvik::text::localizedCaseInsensitiveContains(tarvik::connectorKind::title(kind), query) &&
            !tarvik::text::localizedCaseInsensitiveContains(tarvik::connectorKind::summary(kind), query))
            continue;
        (isConnected(kind) ? listing.connected : listing.available).push_back(kind);
    }
    return listing;
}

// Fills the text with the name, the one-based position and the total: the second of three modes
// gives the numbers 2 and 3.
std::string TarvikAttachSheet::modeAccessibilityValue(TarvikMode mode)
{
    return TarvikL10n::s("context.mode.a11y.selected",
                         {tarvik::localizedName(mode), static_cast<int>(modePosition(mode) + 1),
                          static_cast<int>(tarvik::allModes.size())});
}

View TarvikAttachSheet::body(ViewContext& ctx) const
{
    const bool reduceMotion = ctx.env<ReduceMotionKey>();
    // Plugins win if both debug flags are set. This is only the starting value for the pushed
    // state, which push and pop change afterwards.
    const std::optional<Level> initialLevel = debugInitialPlugins    ? std::optional(Level::plugins)
                                              : debugInitiallyPushed ? std::optional(Level::servers)
                                                                     : std::nullopt;
    const SheetState state{ctx.state<std::optional<Level>>("pushed", initialLevel),
                           ctx.state<std::string>("searchText", std::string()),
                           ctx.state<std::optional<TarvikConnectorKind>>("connecting", std::nullopt),
                           ctx.state<bool>("showFigmaImport", false),
                           ctx.state<bool>("openFigmaImportAfterConnect", false),
                           ctx.state<int>("connectionsChanged", 0),
                           ctx.state<bool>("keyFocus", false),
                           TarvikMotion::resolve(TarvikMotion::flow, reduceMotion)};
    // The number itself is not used. Reading it ties this body to the counter, so that a changed
    // key leads to new connection checks in the lists and on the Figma row.
    static_cast<void>(state.connectionsChanged.get());
    // One reading serves the whole build, so the title, the leading button, the search field and
    // the page agree with each other.
    const std::optional<Level> pushed = state.pushed.get();

    View content = EmptyView();
    // The root page moves in and out on the negative side and a list on the positive side, which
    // makes a push look like a step forward and a pop like a step back. Their different ids mark
    // them as separate views. With reduced motion both only fade.
    if (!pushed) {
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                         {sectionLabel(ctx, TarvikL10n::s("context.section.mode")),
                          modeTier(ctx, selectedMode, reduceMotion).padding(Edge::bottom, 24),
                          sectionLabel(ctx, TarvikL10n::s("attach.section.attach")),
                          attachTier(ctx, onAttach).padding(Edge::bottom, 24),
                          sectionLabel(ctx, TarvikL10n::s("context.section.sources")), sourcesTier(state, onReference)})
                      .padding({.top = 8, .leading = 0, .bottom = 32, .trailing = 0})
                      .id("root")
                      .transition(reduceMotion ? Transition::opacityTransition()
                                               : Transition::move({-80, 0}).combined(Transition::opacityTransition()));
    } else {
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                         {pushedContent(ctx, state, *pushed)})
                      .padding(Edge::top, 8)
                      .id(std::string(pushed == Level::servers ? "servers" : "plugins"))
                      .transition(reduceMotion ? Transition::opacityTransition()
                                               : Transition::move({80, 0}).combined(Transition::opacityTransition()));
    }
    View stack = ZStack({.alignment = Alignment::top}, {content}).animation(state.navigation, pushed);

    // The field writes to the shared search text, by which pushedContent filters. It is handed to
    // the sheet apart from the page, and the root page, which has nothing to search, gets an empty
    // view.
    View pinned = pushed ? View(TarvikSearchField{state.searchText, TarvikL10n::s("sheet.search.placeholder")})
                               .padding({.top = 0, .leading = 20, .bottom = 8, .trailing = 20})
                         : EmptyView();
    const auto dismiss = onDismiss;
    const Binding<bool> keyFocus = state.keyFocus;
    View sheet = View(TarvikSheet{pushed ? title(*pushed) : TarvikL10n::s("attach.title"),
                                  pushed ? TarvikSheetLeading::back : TarvikSheetLeading::close,
                                  [state, dismiss] {
                                      // Asks for the level at the time of the tap, so one handler
                                      // serves as both back and close.
                                      if (state.pushed.get())
                                          state.pop();
                                      else
                                          dismiss();
                                  },
                                  std::nullopt, pinned, stack})
                     .focusable()
                     .focused(keyFocus)
                     .onAppear([keyFocus] { keyFocus.set(true); })
                     .presentationDetents({PresentationDetent::large()})
                     .presentationCornerRadius(TarvikTokens::Radii::sheet)
                     .presentationDragIndicator(Visibility::hidden);

    sheet = withConnectorSheets(std::move(sheet), state, onFigmaImport);
    // Escape follows the leading button: from a list back to the root, and from the root out of
    // the sheet. The key is reported as handled in both cases.
    return sheet.onKeyPress(Key::escape, [state, dismiss] {
        if (state.pushed.get())
            state.pop();
        else
            dismiss();
        return KeyPressResult::handled;
    });
}

View tarvikAttachSheet(View presenter, Binding<bool> isPresented, Binding<TarvikMode> selectedMode,
                       TarvikPlatform platform, std::optional<std::string> projectName, bool hasProject,
                       std::optional<TarvikTool> lockedBy, TarvikAttachSheetCallbacks callbacks)
{
    // Everything is captured by copy, because the closure may run after this function has returned
    // and its parameters are gone.
    return presenter.sheet(isPresented, [=] {
        // Each wrapper closes the sheet first, so the owner's callback runs while it goes away.
        auto closing = [isPresented]<class... Arguments>(auto callback) {
            // The inner lambda declares its parameters from the template arguments, so the
            // callback's argument types have to be written out where a wrapper is made. An empty
            // callback still closes the sheet.
            return [isPresented, callback](const Arguments&... arguments) {
                isPresented.set(false);
                if (callback)
                    callback(arguments...);
            };
        };
        TarvikAttachSheet sheet;
        sheet.selectedMode = selectedMode;
        sheet.platform = platform;
        sheet.projectName = projectName;
        sheet.hasProject = hasProject;
        sheet.lockedBy = lockedBy;
        sheet.onAttach = closing.operator()<TarvikAttachSource>(callbacks.onAttach);
        sheet.onFolder = closing.operator()<>(callbacks.onFolder);
        sheet.onReference = closing.operator()<>(callbacks.onReference);
        sheet.onFigmaImport = closing.operator()<TarvikConnectorItem>(callbacks.onFigmaImport);
        sheet.onPlatform = closing.operator()<TarvikPlatform>(callbacks.onPlatform);
        // No callback runs on a plain dismissal; the owner can see it only through the binding.
        sheet.onDismiss = [isPresented] { isPresented.set(false); };
        return View(std::move(sheet));
    });
}
