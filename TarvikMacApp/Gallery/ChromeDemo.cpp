/*
 * Builds a phone interface demo from launch switches and sample data. On each evaluation, body
 * wraps the launch arguments in ChromeDemoSwitches, which picks one screen, and lays the drawer,
 * its sidebar and the attach sheet around it. The screens share one ChromeDemoState: they change
 * it through bindings or weakly held handlers, so a menu tap on one screen opens the drawer that
 * body put around it. The switches are pure queries on the argument list, while the state holds
 * what taps and deletions change. The state has to exist before a screen is built, and an
 * automatic opening is scheduled only once the finished view appears.
 */
#include "TarvikMacApp/Gallery/ChromeDemo.hpp"

#include "TarvikMacApp/Gallery/BetaDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneStart.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikUI/Publishing/BetaHub.hpp"
#include "TarvikUI/Sharing/Preview.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikUI/Versions/Version.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/ShapeStyle.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <array>
#include <charconv>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace chrome_demo {

// Used both to find the argument in barVariant() and to strip it in parseBarVariant. The "="
// belongs to it, so the number has to be in the same argument: "-barVariant=3" is matched,
// "-barVariant" followed by "3" is not.
constexpr std::string_view barPrefix = "-barVariant=";
// One name for the bar's device pill, the preview plate and the preview cards of both
// conversations, so they agree on the device.
constexpr std::string_view deviceName = "iPhone 17 Pro";

// The variant a "-barVariant=" argument names: what is left once every "-barVariant=" is taken
// out, read as a decimal number with an optional sign; 1 when nothing is left or it does not read.
std::int64_t parseBarVariant(std::string argument)
{
    // The search starts again from the front after each removal, so a prefix that only forms when
    // the text around a removed one closes up is taken out too. Each pass shortens the string, so
    // the loop ends.
    for (auto at = argument.find(barPrefix); at != std::string::npos; at = argument.find(barPrefix))
        argument.erase(at, barPrefix.size());
    // A view into `argument`, which must not change from here on.
    std::string_view rest = argument;
    // std::from_chars accepts a leading minus but no plus, so the plus is dropped by hand: "+3" is
    // read as "3".
    if (rest.starts_with('+'))
        rest.remove_prefix(1);
    // A second sign, or a "+" before a "-", is not a number.
    if (rest.starts_with('+') || (rest.starts_with('-') && argument.starts_with('+')))
        return 1;
    // The minus is left for from_chars, so "-2" gives -2. No range is checked here; callers get
    // whatever number was typed.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // Comparing `end` with the end of the text refuses trailing characters: "3x" reads 3 but stops
    // at the "x", so the result is 1. A number too large for 64 bits sets `error` and gives 1 as
    // well.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size())
        return 1;
    return value;
}

// Only red, green and blue are passed on, so the transparency of `color` is not carried over. A
// factor above 1 could push a component past 1, as nothing is clamped here.
Color scaled(const Color& color, double factor)
{
    return Color::rgb(color.r * factor, color.g * factor, color.b * factor);
}

// The state's fields as bindings that keep the state alive as long as a view holds them.
template <class T>
Binding<T> bind(const std::shared_ptr<ChromeDemoState>& state, Tracked<T> ChromeDemoState::*field)
{
    // Both closures copy the shared pointer and the member pointer, so the binding stays usable
    // after the function that made it has returned. Reads and writes go to the field itself, which
    // is how two bindings made separately for one field stay in step.
    return Binding<T>([state, field] { return ((*state).*field).get(); },
                      [state, field](T value) { ((*state).*field).set(std::move(value)); });
}

// The equal spacers above and below keep the caption in the middle of whatever height the column
// is given.
View placeholder(ViewContext& context, const std::string& caption)
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                  {Spacer(),
                   Text(caption)
                       .font(Typography::caption())
                       .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                   Spacer()})
        .frame({.maxWidth = infinity});
}

View contentArea(ViewContext& context, ChromeDemoSwitches::ContentArea area)
{
    // There is no default case, so a compiler can warn when a new ContentArea is left out. The
    // return after the switch covers a value outside the enumeration.
    switch (area) {
    case ChromeDemoSwitches::ContentArea::startPlaceholder:
        return placeholder(context, "The start screen goes under this bar.");
    case ChromeDemoSwitches::ContentArea::dialogPlaceholder:
        return placeholder(context, "A conversation goes under this bar.");
    case ChromeDemoSwitches::ContentArea::appPreview:
        return ZStack({.alignment = Alignment::bottom},
                      {View(LinearGradient{{{{Color::rgb(0.85, 0.35, 0.45), 0}, {Color::rgb(0.3, 0.45, 0.95), 1}}},
                                           UnitPoint::topLeading(),
                                           UnitPoint::bottomTrailing()})
                           .ignoresSafeArea(),
                       Text("Your app's preview")
                           .font(Typography::caption())
                           .foregroundColor(Color::rgb(1, 1, 1, 0.8))
                           .padding(Edge::bottom, 40)});
    case ChromeDemoSwitches::ContentArea::betaTitle:
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                      {Text("Beta").font(Typography::title()).padding(Edge::horizontal, 20), Spacer()})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
            .padding(Edge::top, 16);
    }
    return EmptyView();
}

// The bare chrome screen: the bar of the variant over its content area.
View screenContent(ViewContext& context, const ChromeDemoSwitches& switches,
                   const std::shared_ptr<ChromeDemoState>& state)
{
    // The handlers below copy these bindings, and with them a share of the state, so they can run
    // long after this function has returned.
    const auto drawerOpen = bind(state, &ChromeDemoState::drawerOpen);
    const auto showAdd = bind(state, &ChromeDemoState::showAdd);
    // The pill is given the state's current mode. That is the same field body binds the attach
    // sheet to, so a mode set through that binding is the one shown here at the next evaluation.
    const View column = VStack({.spacing = 0}, {View(TarvikTopBar{
                                                    .pill = switches.barPill(state->mode.get()),
                                                    .rightGlyph = switches.barRightGlyph(),
                                                    .overContent = switches.barOverContent(),
                                                    .leadingGlyph = TarvikIconGlyph::menu(),
                                                    .onMenu = [drawerOpen] { drawerOpen.set(true); },
                                                    .onPill = [showAdd] { showAdd.set(true); },
                                                    .onRight = [] {},
                                                }),
                                                contentArea(context, switches.contentArea())});
    // Variant 3 is the one whose content area paints its own full-bleed gradient under a bar
    // marked as over content, so the column adds no canvas colour of its own. The other variants
    // have no backdrop and need the themed canvas.
    const Color background = switches.barVariant() == 3 ? Color::clear : tarvik::themed(context, Colors::canvas());
    return column.frame({.maxWidth = infinity, .maxHeight = infinity}).background(View(background).ignoresSafeArea());
}

// One coloured block of the bright app: as wide as there is room for, exactly `height` high.
View block(const Color& color, double height)
{
    return RoundedRectangle(10).fill(color).frame({.maxWidth = infinity}).frame({.height = height});
}

// The closing spacer takes the height left over, so the blocks stay gathered under the title
// instead of spreading down the screen. The gradient is a background that ignores the safe area,
// so it reaches the screen edges while the blocks keep their side padding.
View garishApp()
{
    const Color green = Color::rgb(0.2, 0.9, 0.3);
    const Color yellow = Color::rgb(1.0, 0.85, 0.1);
    return VStack(
               {.alignment = HorizontalAlignment::center, .spacing = 12},
               {Text("MEGA SALE")
                    .font(Font::system(34, Font::Weight::black))
                    .foregroundColor(Color::white)
                    .frame({.maxWidth = infinity})
                    .padding(Edge::top, 60),
                HStack({.alignment = VerticalAlignment::center, .spacing = 12}, {block(green, 90), block(yellow, 90)}),
                block(green, 120),
                HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                       {block(Color::rgb(0.95, 0.2, 0.25), 90), block(yellow, 90),
                        block(Color::rgb(0.1, 0.85, 0.95), 90)}),
                Spacer()})
        .padding(Edge::horizontal, 16)
        .background(View(LinearGradient{{{{Color::rgb(0.95, 0.2, 0.7), 0},
                                          {Color::rgb(0.45, 0.2, 0.95), 0.5},
                                          {Color::rgb(0.1, 0.85, 0.95), 1}}},
                                        UnitPoint::topLeading(),
                                        UnitPoint::bottomTrailing()})
                        .ignoresSafeArea());
}

// Four rows of two photo-like cells, each its swatch fading to four fifths of it downwards.
View photoGrid()
{
    std::vector<View> rows;
    for (int row = 0; row < 4; ++row) {
        std::vector<View> cells;
        for (int column = 0; column < 2; ++column) {
            // Counts the swatches row by row: row 0 uses 0 and 1, row 3 uses 6 and 7. That is
            // exactly the range swatch() accepts, so a larger grid needs more swatches first.
            const Color top = ChromeDemoSamples::swatch(2 * row + column);
            // For swatch 0 the red goes from 0.92 at the top to 0.92 * 0.8 = 0.736 at the bottom,
            // with green and blue lowered in the same proportion.
            cells.push_back(
                View(LinearGradient{{{{top, 0}, {scaled(top, 0.8), 1}}}, UnitPoint::top(), UnitPoint::bottom()}));
        }
        rows.push_back(HStack({.spacing = 2}, std::move(cells)));
    }
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 2}, std::move(rows)).ignoresSafeArea();
}

// The full-screen app preview with its own chrome; each tap gives the preview plate a new identity.
View fullscreenPreviewScene(const ChromeDemoSwitches& switches, const std::shared_ptr<ChromeDemoState>& state)
{
    // Built here on its own, not through screenContent, yet with the same device pill, right glyph
    // and over-content setting that bar variant 3 gives. A change to that look has to be made in
    // both places.
    const View bar = tarvikGlass(View(TarvikTopBar{
                                     .pill = TarvikBarPill::device(std::string(deviceName)),
                                     .rightGlyph = "arrow.up.left.and.arrow.down.right",
                                     .overContent = true,
                                     .leadingGlyph = TarvikIconGlyph::menu(),
                                 }),
                                 TarvikGlassStyle::clearStatic, Rectangle());
    // The tap count serves as the plate's id, 0 at first and 1 after the first tap, so the plate
    // built after a tap does not share an id with the one before it.
    const View chrome = VStack({.spacing = 0}, {bar, Spacer(),
                                                View(TarvikPreviewHUD{.deviceName = std::string(deviceName)})
                                                    .padding(Edge::bottom, 24)
                                                    .id(state->hudNonce.get())});
    // The tap handler belongs to the view, so it holds the state weakly and does not prolong its
    // life.
    const std::weak_ptr<ChromeDemoState> weak = state;
    // The photo switch decides the backdrop alone, so with both preview switches given the photo
    // grid is shown. The chrome comes second in the stack and so lies over the backdrop.
    return ZStack({.alignment = Alignment::center},
                  {switches.has("-demoPreviewPhoto") ? photoGrid() : garishApp(), chrome})
        .ignoresSafeArea()
        .contentShape(Rectangle())
        .onTapGesture([weak] {
            // A tap that arrives after the state is gone does nothing. While the lock is held the
            // state cannot be dropped halfway through the update.
            if (const auto held = weak.lock())
                held->hudNonce.set(held->hudNonce.peek() + 1);
        });
}

// Gathers the conversation screen from the switches: blocks, status, progress, versions and usage
// are each asked for separately, so several "-demo" switches can be combined on this one screen.
View dialogScreen(const ChromeDemoSwitches& switches, const std::shared_ptr<ChromeDemoState>& state)
{
    const auto drawerOpen = bind(state, &ChromeDemoState::drawerOpen);
    const auto showAdd = bind(state, &ChromeDemoState::showAdd);
    const auto fullscreenPreview = bind(state, &ChromeDemoState::fullscreenPreview);
    // Mode and project are constant bindings, so this composer stays in build mode whatever mode
    // the state holds. The chosen tool, by contrast, is bound to the state, the same field the
    // start screen uses and body hands to the attach sheet.
    const View screen(TarvikDialogScreen{
        .composerBindings =
            {
                .tool = bind(state, &ChromeDemoState::tool),
                .chatTool = std::nullopt,
                .platform = TarvikPlatform::ios,
                .mode = Binding<TarvikMode>::constant(TarvikMode::build),
                .hasProject = false,
                .onAttach = [showAdd] { showAdd.set(true); },
            },
        .project = Binding<std::optional<TarvikProject>>::constant(ChromeDemoSamples::conversationProject()),
        .blocks = std::make_shared<const std::vector<TarvikDialogBlock>>(switches.dialogBlocks()),
        .buildStatus = switches.buildStatus(),
        .buildProgress = switches.buildProgress(),
        .versions = switches.showsVersions() ? TarvikVersion::sampleFork() : std::vector<TarvikVersion>{},
        .versionsInitiallyOpen = switches.versionsInitiallyOpen(),
        .usage = switches.composerUsage(),
        .modelName = "Opus 5",
        .modelEffort = TarvikL10n::s("composer.model.effort.high"),
        .onMenu = [drawerOpen] { drawerOpen.set(true); },
        .onExpandPreview = [fullscreenPreview] { fullscreenPreview.set(true); },
        .onStop = [] {},
    });
    return screen;
}

// "-demoBetaPreflight" only opens the preflight part. It has no build list of its own, so
// betaDemoBuilds() gives it the ordinary one unless the empty or expired switch is present too.
View betaScreen(const ChromeDemoSwitches& switches, const std::shared_ptr<ChromeDemoState>& state)
{
    const auto drawerOpen = bind(state, &ChromeDemoState::drawerOpen);
    return View(TarvikBetaHub{
        .builds = switches.betaDemoBuilds(),
        .projectName = "Habit Tracker",
        .nextVersion = "1.0 (5)",
        .published = {},
        .showsBack = false,
        .onMenu = [drawerOpen] { drawerOpen.set(true); },
        .preflightInitiallyOpen = switches.has("-demoBetaPreflight"),
    });
}

// The start screen of the owner that drives its speculative dictation, kept with the demo's state.
View startScreen(const ChromeDemoSwitches& switches, const std::shared_ptr<ChromeDemoState>& state)
{
    // Made on the first evaluation that shows this screen and reused afterwards. A new owner at
    // each evaluation would lose whatever the previous one was keeping.
    if (!state->startOwner)
        state->startOwner = TarvikPhoneStart::make();
    const auto drawerOpen = bind(state, &ChromeDemoState::drawerOpen);
    const auto showAdd = bind(state, &ChromeDemoState::showAdd);
    const auto hasSentMessage = bind(state, &ChromeDemoState::hasSentMessage);
    // Sending closes a small loop: onSend ignores the text and the skills and just sets
    // hasSentMessage, which the next evaluation reads back through startScreenAfterFirstMessage.
    return state->startOwner->view(TarvikPhoneStart::Screen{
        .tool = bind(state, &ChromeDemoState::tool),
        .hasSentFirstMessage = switches.startScreenAfterFirstMessage(state->hasSentMessage.get()),
        .onMenu = [drawerOpen] { drawerOpen.set(true); },
        .onAttach = [showAdd] { showAdd.set(true); },
        .onSend = [hasSentMessage](const std::string&, const std::vector<TarvikSkill>&) { hasSentMessage.set(true); },
    });
}

// Turns the choice made by screen() into a view. Only the bare screen needs the context, for its
// themed colours; the others work from the switches and the state.
View chosenScreen(ViewContext& context, const ChromeDemoSwitches& switches,
                  const std::shared_ptr<ChromeDemoState>& state)
{
    switch (switches.screen()) {
    case ChromeDemoSwitches::Screen::preview: return fullscreenPreviewScene(switches, state);
    case ChromeDemoSwitches::Screen::dialog: return dialogScreen(switches, state);
    case ChromeDemoSwitches::Screen::beta: return betaScreen(switches, state);
    case ChromeDemoSwitches::Screen::start: return startScreen(switches, state);
    case ChromeDemoSwitches::Screen::bare: return screenContent(context, switches, state);
    }
    return EmptyView();
}

TarvikSidebar sidebar(const ChromeDemoSwitches& switches, const std::shared_ptr<ChromeDemoState>& state)
{
    // One switch empties projects and history together. The state's own lists are left alone, so
    // nothing is deleted by showing the sidebar empty.
    const bool empty = switches.emptySidebar();
    // The projects come from the state, where they were made once, so their random ids stay the
    // same from one evaluation to the next. The history is read from the state each time, so a
    // deleted entry is missing from the next sidebar.
    TarvikSidebar shown{
        .accountName = std::string(ChromeDemoSamples::accountName),
        .accountSubtitle = "",
        .accountPictureURL = std::nullopt,
        .projects = empty ? std::vector<TarvikProject>{} : state->demoProjects,
        .teams = {},
        .history = empty ? std::vector<TarvikHistoryEntry>{} : state->history.get(),
    };
    shown.onNewProject = [] {};
    // As with the preview's tap handler, the sidebar's callback must not keep the state alive, and
    // it does nothing once the state is gone.
    const std::weak_ptr<ChromeDemoState> weak = state;
    shown.onHistoryAction = [weak](const TarvikHistoryEntry& entry, const TarvikHistoryAction& action) {
        if (const auto held = weak.lock())
            held->historyAction(entry, action);
    };
    return shown;
}

// Each call draws a new id, so two blocks with the same title are still told apart. `focused` is
// true only for the block of the conversation in progress.
TarvikDialogBlock madeBlock(std::string title, bool focused)
{
    return TarvikDialogBlock::AgentMade{tarvik::Uuid::random(), std::move(title), focused};
}

} // namespace chrome_demo

bool ChromeDemoSwitches::has(std::string_view flag) const
{
    return tarvikGalleryHas(arguments, flag);
}

// Switches are compared whole, so "-demoPreviewPhoto" does not count as "-demoPreview" and has to
// be listed itself. The same goes for the similar names in the queries below.
bool ChromeDemoSwitches::previewDemo() const
{
    return has("-demoPreview") || has("-demoPreviewPhoto");
}

// A new switch for the conversation screen has to be added here as well as where its effect is
// read; otherwise screen() passes it by and, with no other demo switch, shows the bare screen.
bool ChromeDemoSwitches::dialogDemo() const
{
    return has("-demoDialog") || has("-demoDialogBuilt") || has("-demoVersions") || has("-demoVersionsOpen") ||
           has("-demoUsageLow");
}

bool ChromeDemoSwitches::betaDemo() const
{
    return has("-demoBeta") || has("-demoBetaEmpty") || has("-demoBetaExpired") || has("-demoBetaPreflight");
}

bool ChromeDemoSwitches::startDemo() const
{
    return has("-demoStart") || has("-demoStartSecond");
}

// The order of the tests settles combinations: "-demoBeta" together with "-demoDialog" shows the
// conversation, whichever was typed first.
ChromeDemoSwitches::Screen ChromeDemoSwitches::screen() const
{
    if (previewDemo())
        return Screen::preview;
    if (dialogDemo())
        return Screen::dialog;
    if (betaDemo())
        return Screen::beta;
    if (startDemo())
        return Screen::start;
    return Screen::bare;
}

// The first argument with the prefix decides, even when its number does not read: "-barVariant=x"
// followed by "-barVariant=3" gives 1. Numbers outside 1 to 4 are returned as they are, and each
// query below has its own answer for them.
std::int64_t ChromeDemoSwitches::barVariant() const
{
    for (const std::string& argument : arguments)
        if (argument.starts_with(chrome_demo::barPrefix))
            return chrome_demo::parseBarVariant(argument);
    return 1;
}

// A number without a case, such as 7, leaves the right side of the bar without a glyph.
std::optional<std::string> ChromeDemoSwitches::barRightGlyph() const
{
    switch (barVariant()) {
    case 1: return "gearshape";
    case 2: return "ellipsis";
    case 3: return "arrow.up.left.and.arrow.down.right";
    case 4: return "square.and.arrow.up";
    default: return std::nullopt;
    }
}

// Variants 1 and 2 share the default with unknown numbers, so "-barVariant=7" still gets a mode
// pill.
TarvikBarPill ChromeDemoSwitches::barPill(TarvikMode mode) const
{
    switch (barVariant()) {
    case 3: return TarvikBarPill::device(std::string(chrome_demo::deviceName));
    case 4: return TarvikBarPill::none();
    default: return TarvikBarPill::modePill(mode);
    }
}

bool ChromeDemoSwitches::barOverContent() const
{
    return barVariant() == 3;
}

// Variant 2 has no case of its own: it shares the conversation placeholder with the numbers that
// have no variant.
ChromeDemoSwitches::ContentArea ChromeDemoSwitches::contentArea() const
{
    switch (barVariant()) {
    case 1: return ContentArea::startPlaceholder;
    case 3: return ContentArea::appPreview;
    case 4: return ContentArea::betaTitle;
    default: return ContentArea::dialogPlaceholder;
    }
}

// "-demoUsageLow" works in three places: here, in dialogDemo(), which brings up the conversation
// screen, and in finishedConversation(), which picks its blocks.
TarvikComposerUsage ChromeDemoSwitches::composerUsage() const
{
    return has("-demoUsageLow") ? TarvikComposerUsage::low(3) : TarvikComposerUsage::fine();
}

bool ChromeDemoSwitches::finishedConversation() const
{
    return has("-demoDialogBuilt") || has("-demoVersions") || has("-demoUsageLow");
}

std::optional<std::string> ChromeDemoSwitches::buildStatus() const
{
    if (!has("-demoDialog"))
        return std::nullopt;
    // The two counts belong with the fraction in buildProgress(): 47 / 120 is about 0.39. Change
    // them together, or text and progress will disagree.
    return TarvikL10n::s("composer.status.compiling", {47, 120});
}

std::optional<double> ChromeDemoSwitches::buildProgress() const
{
    return has("-demoDialog") ? std::optional<double>(0.39) : std::nullopt;
}

// The switch that opens the versions also counts as showing them, so it works alone. Without
// either switch dialogScreen passes an empty list.
bool ChromeDemoSwitches::showsVersions() const
{
    return has("-demoVersions") || has("-demoVersionsOpen");
}

bool ChromeDemoSwitches::versionsInitiallyOpen() const
{
    return has("-demoVersionsOpen");
}

// The switch gives the later look from the start. Otherwise it appears after the first send, and
// as the send handler only ever sets the flag to true, it stays for the life of the state.
bool ChromeDemoSwitches::startScreenAfterFirstMessage(bool hasSentMessage) const
{
    return has("-demoStartSecond") || hasSentMessage;
}

bool ChromeDemoSwitches::emptySidebar() const
{
    return has("-emptySidebar");
}

// At most one thing opens by itself: with both switches given the drawer wins and the attach sheet
// stays closed.
std::optional<ChromeDemoSwitches::AutoOpen> ChromeDemoSwitches::autoOpen() const
{
    if (has("-autoDrawer"))
        return AutoOpen{AutoOpen::What::drawer, 0.8};
    if (has("-autoContextFocus"))
        return AutoOpen{AutoOpen::What::attachSheet, 0.5};
    return std::nullopt;
}

std::vector<TarvikDialogBlock> ChromeDemoSwitches::dialogBlocks() const
{
    return finishedConversation() ? ChromeDemoSamples::finishedConversation()
                                  : ChromeDemoSamples::inProgressConversation();
}

// The empty list is tested before the expired one, so it wins when both are asked for. Anything
// else, including no beta switch at all, gets the ordinary list.
std::vector<TarvikBetaBuild> ChromeDemoSwitches::betaDemoBuilds() const
{
    if (has("-demoBetaEmpty"))
        return TarvikBetaDemo::builds("-demoBetaEmpty");
    if (has("-demoBetaExpired"))
        return TarvikBetaDemo::builds("-demoBetaExpired");
    return TarvikBetaDemo::builds("-demoBeta");
}

namespace ChromeDemoSamples {

std::vector<TarvikProject> projects()
{
    const std::string now = TarvikL10n::s("project.updated.now");
    return {TarvikProject(tarvik::Uuid::random(), "Habit Tracker", TarvikProjectKind::app, "", std::nullopt, {}, now,
                          false),
            TarvikProject(tarvik::Uuid::random(), "Portfolio Site", TarvikProjectKind::site, "", std::nullopt, {}, now,
                          false)};
}

// The random id differs from that of the "Habit Tracker" in projects(), so the two match by name
// but not by id.
TarvikProject conversationProject()
{
    return TarvikProject(tarvik::Uuid::random(), "Habit Tracker", TarvikProjectKind::app,
                         "A habit tracker with streaks.", std::nullopt, {}, TarvikL10n::s("project.updated.now"),
                         false);
}

std::vector<TarvikDialogBlock> inProgressConversation()
{
    using Block = TarvikDialogBlock;
    // The thought is still under way: it has no value where the finished conversation has 2, and
    // its activity comes from working() instead of being built from narration. The one focused
    // block and the preview card's false mark the same unfinished stage.
    return {
        Block::UserText{tarvik::Uuid::random(), "A habit tracker with streaks and reminders"},
        Block::AgentThought{tarvik::Uuid::random(), std::string(thought), std::nullopt,
                            TarvikAgentActivitySynth::working(thought)},
        Block::AgentNote{tarvik::Uuid::random(), "I'll keep [[Home]] to *today's* list."},
        chrome_demo::madeBlock("Created screen [[Home]]", true),
        Block::PreviewCard{tarvik::Uuid::random(), std::string(chrome_demo::deviceName), false},
    };
}

std::vector<TarvikDialogBlock> finishedConversation()
{
    using Block = TarvikDialogBlock;
    // These texts are used twice, as narration beats inside the thought's activity and as titles
    // of the blocks below, so both tell the same story. The loop picks up an added text by itself,
    // but the blocks are indexed by hand and need a line of their own.
    const std::array<std::string, 4> made{"Created screen [[Home]]", "Created screen [[Add]]",
                                          "Created collection [[habits]]", "Passed document checks"};
    std::vector<TarvikNarrationBeat> narration;
    for (const std::string& each : made)
        narration.push_back({.text = std::nullopt, .made = each});
    // The 2 is given both to the thought and to the activity made for it; keep the two equal.
    return {
        Block::UserText{tarvik::Uuid::random(), "A habit tracker with streaks and reminders"},
        Block::AgentThought{
            tarvik::Uuid::random(), std::string(thought), 2,
            TarvikAgentActivitySynth::make(TarvikAppExample::habitTracker(), std::nullopt, narration, thought, 2)},
        Block::AgentNote{tarvik::Uuid::random(), "[[Home]] stays simple: *today's* habits and a mark-done control."},
        chrome_demo::madeBlock(made[0], false),
        Block::AgentNote{tarvik::Uuid::random(), "**Add** is a short form \u2014 title only."},
        chrome_demo::madeBlock(made[1], false),
        chrome_demo::madeBlock(made[2], false),
        chrome_demo::madeBlock(made[3], false),
        Block::PreviewCard{tarvik::Uuid::random(), std::string(chrome_demo::deviceName), true},
        Block::AgentOutputActions{tarvik::Uuid::random()},
    };
}

Color swatch(int index)
{
    static constexpr std::array<std::array<double, 3>, 8> swatches{{
        {0.92, 0.9, 0.86},
        {0.1, 0.1, 0.12},
        {0.25, 0.3, 0.35},
        {0.88, 0.82, 0.75},
        {0.55, 0.6, 0.65},
        {0.06, 0.08, 0.1},
        {0.8, 0.78, 0.74},
        {0.35, 0.25, 0.2},
    }};
    // at() checks the range, so an index of 8 throws std::out_of_range. A negative index becomes a
    // huge unsigned number in the cast and throws too.
    const auto& [red, green, blue] = swatches.at(static_cast<std::size_t>(index));
    return Color::rgb(red, green, blue);
}

} // namespace ChromeDemoSamples

// The sample history is loaded once per state, so deletions last as long as the state does and a
// new state starts with the full list again.
ChromeDemoState::ChromeDemoState() : history(TarvikSidebar::sampleHistory())
{}

void ChromeDemoState::historyAction(const TarvikHistoryEntry& entry, const TarvikHistoryAction& action)
{
    if (!std::holds_alternative<TarvikHistoryAction::Delete>(action.action))
        return;
    // Entries are matched by id and not by position, so the order of the rest is kept, and an
    // entry that is no longer in the list changes nothing.
    history.mutate([&](std::vector<TarvikHistoryEntry>& kept) {
        std::erase_if(kept, [&](const TarvikHistoryEntry& each) { return each.id == entry.id; });
    });
}

void chromeDemoOnAppear(const ChromeDemoSwitches& switches, std::weak_ptr<ChromeDemoState> state,
                        const std::function<void(double, std::function<void()>)>& schedule)
{
    const auto opening = switches.autoOpen();
    if (!opening)
        return;
    // `what` is copied out because `opening` is a local that is gone by the time the delayed block
    // runs.
    schedule(opening->delay, [state = std::move(state), what = opening->what] {
        const auto held = state.lock();
        if (!held)
            return;
        // The else stands for the attach sheet, the only other value. A third kind of opening
        // would land here too unless it gets its own branch.
        if (what == ChromeDemoSwitches::AutoOpen::What::drawer)
            held->drawerOpen.set(true);
        else
            held->showAdd.set(true);
    });
}

View ChromeDemoView::body(ViewContext& context) const
{
    // The factory runs only when no state is stored yet under this key. What is stored is a shared
    // pointer, so the copy taken here and the bindings made from it refer to the same state across
    // evaluations.
    const auto state =
        context.lazyState<std::shared_ptr<ChromeDemoState>>("demo", [] { return std::make_shared<ChromeDemoState>(); })
            .get();
    const ChromeDemoSwitches switches{context.env<TarvikGalleryArgumentsKey>()};

    // The two builders capture locals of this call by reference, so they are valid only while body
    // runs. The handlers inside the views they return capture bindings or weak pointers by value
    // and may run later.
    const View drawer = TarvikDrawer(
        chrome_demo::bind(state, &ChromeDemoState::drawerOpen),
        [&] { return chrome_demo::chosenScreen(context, switches, state); },
        [&] { return View(chrome_demo::sidebar(switches, state)); });
    // The sheet is wrapped around the whole drawer, so one sheet serves the sidebar and whichever
    // screen is showing. Pill taps, attach buttons and the automatic opening all reach it through
    // the same showAdd field.
    const View withSheet = tarvikAttachSheet(drawer, chrome_demo::bind(state, &ChromeDemoState::showAdd),
                                             chrome_demo::bind(state, &ChromeDemoState::mode), TarvikPlatform::ios,
                                             "Habit Tracker", true, state->tool.get());
    const std::weak_ptr<ChromeDemoState> weak = state;
    // Taken from the context now because the appear handler runs after body has returned. The
    // handler keeps its own copies of the scheduler and the switches and a weak pointer to the
    // state.
    const auto schedule = context.scheduler();
    return withSheet.onAppear([switches, weak, schedule] { chromeDemoOnAppear(switches, weak, schedule); });
}
