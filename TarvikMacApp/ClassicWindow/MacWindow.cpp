/*
 * Builds the window's frame and turns clicks into changes of the model. `body` reads the settings
 * and the two column flags, lines up the columns and hangs both sheets on the result. The centre
 * column puts a header over one pane, picked by `model->pane`; the strip in that header writes the
 * same field, so a click comes back as a new pane when the views are built again. View code reads
 * the model with `get()`, while callbacks read with `peek()` at the moment they run. Button
 * actions capture the model's pointer by value, so the model has to outlive the views.
 */
#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"

#include "TarvikMacApp/ClassicWindow/MacInspector.hpp"
#include "TarvikMacApp/ClassicWindow/MacNewChatSheet.hpp"
#include "TarvikMacApp/ClassicWindow/MacSidebar.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikUI/SystemScreen/SystemScreen.hpp"
#include "TarvikUI/Team/TeamScreen.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <array>
#include <filesystem>

using namespace tarvik::views;
using Pane = TarvikMacModel::Pane;

namespace {

// One button of the pane strip. The two views point at string literals in the table below, which
// live as long as the program; text built at run time would need an owner elsewhere.
struct MacWindowPaneButton {
    Pane pane;
    std::string_view label;
    std::string_view symbol;
};

// The strip shows the entries in this order, from left to right. The size is written out by hand:
// raise it along with a new entry, since a size larger than the list would add an entry with an
// empty label and symbol. A new pane also needs its own case in `centre`.
constexpr std::array<MacWindowPaneButton, 7> macWindowPaneButtons{{
    {Pane::chat, "Chat", "bubble.left.and.bubble.right"},
    {Pane::system, "System", "point.3.connected.trianglepath.dotted"},
    {Pane::world, "World", "globe.europe.africa"},
    {Pane::time, "Time", "clock.arrow.circlepath"},
    {Pane::team, "Team", "person.2.fill"},
    {Pane::decisions, "Decisions", "text.book.closed"},
    {Pane::console, "Build", "hammer"},
}};

// The side columns come and go with the same spring, the centre resizing with them.
const Animation macWindowSpring = Animation::spring(0.34, 0.86, 0);

} // namespace

View TarvikMacWindow::body(ViewContext& context) const
{
    // The callbacks below run after this call has returned, so they capture this pointer and not
    // the window, which is only a value holding it.
    TarvikMacModel* const owner = model;
    const TarvikMacSettings settings = model->library.get().settings;
    const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();
    const bool showsSidebar = model->showsSidebar.get();
    const bool showsInspector = model->showsInspector.get();

    // The centre's place in the row varies: first while the sidebar is hidden, second while it is
    // shown. The fixed ids name each column independently of that place. The sidebar moves in from
    // the left (-264) and the inspector from the right (250), both fading as they move.
    std::vector<View> columns;
    if (showsSidebar)
        columns.push_back(View(TarvikMacSidebar{owner})
                              .transition(Transition::move({-264, 0}).combined(Transition::opacityTransition()))
                              .id("sidebar"));
    columns.push_back(centreColumn(settings, openPanel).id("centre"));
    if (showsInspector)
        columns.push_back(View(TarvikMacInspector{owner})
                              .transition(Transition::move({250, 0}).combined(Transition::opacityTransition()))
                              .id("inspector"));

    // Captures a copy of the settings read for this build. It is applied three times, to the
    // window and inside each sheet's content, so that the sheets are drawn with the same settings
    // as the columns behind them.
    const auto inSettings = [settings](const EnvironmentValues& environment) {
        return withMacSettings(environment, settings);
    };
    const Binding<std::optional<TarvikMacDraft>> composing(model->composing);
    const Binding<bool> showsSettings(model->showsSettings);
    // Presents the settings part of the library as a value of its own. The getter reads the
    // library afresh on each call, and the setter replaces `settings` inside `mutate`, leaving the
    // folders as they are.
    const Binding<TarvikMacSettings> librarySettings(
        [owner] { return owner->library.peek().settings; },
        [owner](TarvikMacSettings changed) {
            owner->library.mutate([&](TarvikMacLibrary& library) { library.settings = std::move(changed); });
        });
    // Each flag has its own animation, so the spring is tied to a column coming or going and not
    // to other changes such as a new pane. The new-chat sheet is keyed by the draft's id, which
    // tells one draft from another.
    return ZStack(
               {.alignment = Alignment::center},
               {View(TarvikMacBackground(settings)),
                HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(columns)).ignoresSafeArea()})
        .transformEnvironment(inSettings)
        .animation(macWindowSpring, showsSidebar)
        .animation(macWindowSpring, showsInspector)
        .sheet(
            composing, [](const TarvikMacDraft& draft) { return draft.id.string(); },
            [owner, inSettings](const TarvikMacDraft& draft) {
                // Folders and settings are read when the sheet's content is built, not when `body`
                // ran. Cancelling empties `composing`, the same optional that presents the sheet.
                const TarvikMacLibrary& library = owner->library.peek();
                return View(TarvikMacNewChatSheet{
                                .draft = draft,
                                .folders = library.folders,
                                .settings = library.settings,
                                .onCreate = [owner](const TarvikMacDraft& finished) { owner->create(finished); },
                                .onCancel = [owner] { owner->composing = std::nullopt; }})
                    .transformEnvironment(inSettings);
            })
        .sheet(showsSettings, [owner, librarySettings, inSettings] {
            // The sheet gets the binding and not a copy of the settings, so what it changes goes
            // into the library through the setter above. Closing only lowers the flag.
            return View(TarvikMacSettingsSheet{.settings = librarySettings,
                                               .onClose = [owner] { owner->showsSettings = false; }})
                .transformEnvironment(inSettings);
        });
}

View TarvikMacWindow::centreColumn(const TarvikMacSettings& settings, const OpenPanelKey::Value& openPanel) const
{
    return VStack(
        {.alignment = HorizontalAlignment::center, .spacing = 0},
        {centreHeader(settings, openPanel),
         centre(settings).frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::center})});
}

View TarvikMacWindow::centre(const TarvikMacSettings& settings) const
{
    // `hasComponents` is false both without a brain and with a brain that lists no components.
    // Where it is true there is a brain, which the system case relies on when it dereferences
    // `brain`.
    const auto& brain = model->brain.get();
    const bool hasComponents = brain && !brain->components.empty();
    switch (model->pane.get()) {
    case Pane::chat: return chat(settings).id("pane.chat");
    case Pane::system:
        if (!hasComponents)
            return welcome(settings).id("pane.welcome");
        return View(TarvikSystemScreen{.brain = *brain, .states = model->states.get()}).id("pane.system");
    case Pane::world:
        if (!hasComponents)
            return welcome(settings).id("pane.welcome");
        // World and time are the same screen opened on different panes; their separate ids keep
        // the two apart when the person switches between them.
        return View(TarvikWorldScreen(model->sharedBrain(), TarvikWorldScreen::Pane::map, model->sharedSnapshots(), {},
                                      std::nullopt))
            .id("pane.world");
    case Pane::time: {
        // Time compares snapshots: two of them are needed, whatever the components.
        const auto snapshots = model->sharedSnapshots();
        // One snapshot gives the welcome view; two snapshots and a brain without components still
        // give the time pane. The welcome view has the same id in each case that falls back to it.
        if (snapshots->size() < 2 || !brain)
            return welcome(settings).id("pane.welcome");
        return View(TarvikWorldScreen(model->sharedBrain(), TarvikWorldScreen::Pane::time, snapshots, {}, std::nullopt))
            .id("pane.time");
    }
    case Pane::team: return View(TarvikTeamScreen{.model = model->team.get(), .queue = {}}).id("pane.team");
    case Pane::decisions:
        return ScrollView({.axis = Axis::vertical, .showsIndicators = true}, decisions(settings)).id("pane.decisions");
    case Pane::console:
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {console(settings)})
            .id("pane.console");
    }
    // Reached only for a pane value that has no case above; the chat stands in for it.
    return chat(settings);
}

View TarvikMacWindow::centreHeader(const TarvikMacSettings& settings, const OpenPanelKey::Value& openPanel) const
{
    TarvikMacModel* const owner = model;
    const auto open = model->openChat();
    std::vector<View> row;
    // This button only brings the sidebar back, so it is left out while the sidebar is showing.
    if (!model->showsSidebar.get())
        row.push_back(View(
            TarvikMacIconButton{.symbol = "sidebar.left", .help = "Show the sidebar", .size = 30, .action = [owner] {
                                    owner->showsSidebar = true;
                                }}));
    std::vector<View> titles{
        macText(open ? open->title : "ViruviRedaro", settings, 22, Font::Weight::semibold, TarvikMacTone::primary)
            .lineLimit(1)
            .id("title")};
    // The subtitle needs an open chat; the dot and the repository name are added together, so no
    // dot is left hanging when the chat has no repository.
    if (open) {
        std::vector<View> subtitle{SystemImage(std::string(open->run.symbol())).font(Font::system(9)),
                                   Text(open->run.title())};
        if (const auto repo = open->repoName()) {
            subtitle.push_back(Text("·"));
            subtitle.push_back(Text(*repo));
        }
        titles.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 5}, std::move(subtitle))
                             .font(settings.font.font(11, Font::Weight::regular))
                             .foregroundColor(macTone(TarvikMacTone::tertiary, settings.theme))
                             .lineLimit(1)
                             .id("subtitle"));
    }
    row.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(titles)));
    row.push_back(Spacer(0));
    if (open)
        row.push_back(View(TarvikMacIconButton{
            .symbol = "folder", .help = "Choose a project folder", .size = 30, .action = [owner, openPanel] {
                chooseProject(*owner, openPanel);
            }}));
    const bool inspector = model->showsInspector.get();
    // The symbol and help text follow the value read for this build, but the action flips the
    // value found at the click, so two quick clicks cancel out even if no rebuild came between
    // them.
    row.push_back(
        View(TarvikMacIconButton{.symbol = inspector ? "sidebar.right" : "sidebar.left.badge.plus",
                                 .help = inspector ? "Hide the team" : "Show the team",
                                 .size = 30,
                                 .action = [owner] { owner->showsInspector = !owner->showsInspector.peek(); }}));

    std::vector<View> parts{HStack({.alignment = VerticalAlignment::center, .spacing = 10}, std::move(row))
                                .padding(EdgeInsets{.top = 34, .leading = 18, .bottom = 10, .trailing = 18})};
    // Either a brain or a project path is enough to show the strip. Hiding it does not reset
    // `pane`, so the centre still follows the last pane chosen.
    if (model->brain.get() || model->projectPath.get())
        parts.push_back(paneStrip(settings).padding(EdgeInsets{.leading = 14, .bottom = 8, .trailing = 14}));
    parts.push_back(Divider().overlay(View(macTone(TarvikMacTone::hairline, settings.theme))));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(parts));
}

View TarvikMacWindow::paneStrip(const TarvikMacSettings& settings) const
{
    TarvikMacModel* const owner = model;
    const Pane current = model->pane.get();
    std::vector<View> buttons;
    for (const auto& entry : macWindowPaneButtons) {
        const bool selected = entry.pane == current;
        // The content shape is set after the padding and the height, so it covers the whole
        // capsule and not just the symbol and text.
        const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                                  {SystemImage(std::string(entry.symbol)).font(Font::system(10, Font::Weight::medium)),
                                   Text(std::string(entry.label)).font(settings.font.font(12, Font::Weight::regular))})
                               .foregroundColor(macTone(selected ? TarvikMacTone::primary : TarvikMacTone::secondary,
                                                        settings.theme))
                               .padding(EdgeInsets{.leading = 10, .trailing = 10})
                               .frame({.height = 26})
                               .contentShape(Capsule());
        const Pane pane = entry.pane;
        // The id is taken from the pane's raw name, not from the label, so a label can be reworded
        // without changing the button's identity.
        buttons.push_back(
            Button([owner, pane] { owner->pane = pane; }, macSelection(label, selected, settings, Capsule()))
                .buttonStyle(TarvikMacButtonStyle{})
                .id(std::string(tarvik::rawName(pane))));
    }
    buttons.push_back(Spacer(0));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(buttons));
}

void TarvikMacWindow::chooseProject(TarvikMacModel& model, const OpenPanelKey::Value& openPanel)
{
    // The panel comes from the environment and may be empty; the click then does nothing.
    if (!openPanel)
        return;
    const auto chosen = openPanel(OpenPanelOptions{
        .canChooseFiles = false, .canChooseDirectories = true, .allowsMultipleSelection = false, .prompt = "Open"});
    if (!chosen || chosen->empty())
        return;
    const std::filesystem::path folder(chosen->front());
    // The project is opened before the chat is looked up, so the folder goes to the chat that is
    // open afterwards. Without one, the project stays open and no chat is changed.
    model.open(folder);
    const auto open = model.openChat();
    if (!open)
        return;
    // The change is made on a copy, which then replaces the stored chat as a whole in one of the
    // two places below.
    TarvikMacChat changed = *open;
    changed.repoPath = folder.string();
    // A chat not filed yet keeps the folder too, and files it with its first turn.
    if (const auto& pending = model.pendingChat.peek(); pending && pending->id == changed.id) {
        // The ids are compared because a pending chat takes the folder only if it is the open one.
        // Returning here keeps an unfiled chat from reaching the library update below.
        model.pendingChat = std::move(changed);
        return;
    }
    model.library.mutate([&](TarvikMacLibrary& library) { library.update(changed); });
}
