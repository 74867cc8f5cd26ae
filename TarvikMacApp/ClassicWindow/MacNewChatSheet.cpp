/*
 * Lets a person compose a new chat and hands the result over when Start is pressed. The body keeps
 * a working draft in view state, seeded from the sheet's own draft, and each picker writes its
 * choice into it through a binding. The text typed for a server's host is held beside the draft
 * and joined to it only by `started`. `canStart` decides both how the Start button looks and
 * whether a press goes through. Cancel, the close button and the exit command all end in
 * `onCancel`, which leaves the working draft behind.
 */
#include "TarvikMacApp/ClassicWindow/MacNewChatSheet.hpp"

#include "TarvikMacApp/MacChrome/FlowRow.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <filesystem>

using namespace tarvik::views;

namespace {

// Tests only which alternative is held, so a server with an empty host counts as a server too.
bool newChatIsServer(const TarvikRunLocation& location)
{
    return std::holds_alternative<TarvikRunLocation::Server>(location.value());
}

} // namespace

// A host is required only when the chat runs on a server. With a server chosen, a host of two
// spaces is refused and "me@box" is accepted; for any other location the host is ignored, even if
// text was typed earlier.
bool TarvikMacNewChatSheet::canStart(const TarvikMacDraft& draft, const std::string& serverHost)
{
    return !newChatIsServer(draft.run) || !tarvik::text::trimmingSpacesAndTabs(serverHost).empty();
}

// Fills in the host that the chosen server row left empty, so a draft must pass through here
// before it is handed on. A draft for another location comes back unchanged, whatever the host
// field still holds.
TarvikMacDraft TarvikMacNewChatSheet::started(TarvikMacDraft draft, const std::string& serverHost)
{
    // The trimming of `canStart` only decides whether Start works; the host goes on as typed.
    if (newChatIsServer(draft.run))
        draft.run = TarvikRunLocation::server(serverHost);
    return draft;
}

// Static, so the button's closure needs only the binding and the panel and not the sheet. The
// draft is written once at the end; each early return leaves it untouched.
void TarvikMacNewChatSheet::chooseFolder(Binding<TarvikMacDraft> draft, const OpenPanelKey::Value& openPanel)
{
    // An empty function means there is no panel to show, and calling it would throw.
    if (!openPanel)
        return;
    const auto chosen = openPanel(OpenPanelOptions{
        .canChooseFiles = false, .canChooseDirectories = true, .allowsMultipleSelection = false, .prompt = "Choose"});
    // Covers both no answer and an empty list, so that `front()` below has an element to read.
    if (!chosen || chosen->empty())
        return;
    // Read after the panel has answered, so edits made before that are kept. Changing a copy and
    // setting it once makes path, remote and title change together.
    TarvikMacDraft changed = draft.get();
    const std::filesystem::path folder(chosen->front());
    changed.repoPath = folder.string();
    // A draft has either a local folder or a remote. A remote left here would be hidden by the
    // folder and come back in `repoPicker` once the folder is cleared.
    changed.remote = std::nullopt;
    // Only a blank title is replaced: for /home/me/Garden it becomes "Garden", while "Fix login"
    // stays as it is.
    if (tarvik::text::trimmingSpacesAndTabs(changed.title).empty())
        changed.title = folder.filename().string();
    draft.set(std::move(changed));
}

View TarvikMacNewChatSheet::body(ViewContext& context) const
{
    // The sheet's own draft is only the starting value. Edits go to this state, so nothing outside
    // sees them before Start.
    const Binding<TarvikMacDraft> composed = context.state<TarvikMacDraft>("draft", draft);
    // Kept apart from the draft because picking a location replaces the draft's whole run value. A
    // person can switch from the server to another row and back without losing the typed host.
    const Binding<std::string> host = context.state<std::string>("serverHost", "");
    const Binding<bool> titleFocused = context.state<bool>("titleFocused", false);
    // Copied so that the closure doesn't depend on this sheet value still existing. The check in
    // `close` matters because calling an empty function throws.
    const std::function<void()> cancel = onCancel;
    const auto close = [cancel] {
        if (cancel)
            cancel();
    };

    const View header = HStack({.alignment = VerticalAlignment::center},
                               {macText("New chat", settings, 22, Font::Weight::semibold, TarvikMacTone::primary),
                                Spacer(),
                                TarvikMacIconButton{.symbol = "xmark", .help = "Close", .size = 26, .action = close}})
                            .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20});
    // Header and footer sit outside the scroll view, so the close button and Start stay in reach
    // however long the form gets. Focus is requested on appearing, which puts the cursor into the
    // name field straight away.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {header,
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              form(composed, host, titleFocused, context.env<OpenPanelKey>())),
                   footer(composed, host)})
        .frame({.width = 480, .height = 570})
        .background(TarvikMacBackground(settings))
        .onExitCommand(close)
        .onAppear([titleFocused] { titleFocused.set(true); });
}

// The bindings are passed on to the pickers, so a change in one of them lands in the same draft
// that the footer checks. The open panel comes in as an argument because only the body has the
// view context.
View TarvikMacNewChatSheet::form(Binding<TarvikMacDraft> composed, Binding<std::string> host,
                                 Binding<bool> titleFocused, const OpenPanelKey::Value& openPanel) const
{
    // Bound directly to the draft's title, so typing and the name that `chooseFolder` fills in
    // share one value.
    const View titleField = macControl(TextField("What is this about?", composed.field(&TarvikMacDraft::title))
                                           .font(settings.font.font(14, Font::Weight::regular))
                                           .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                                           .focused(titleFocused)
                                           .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                           .frame({.height = 34}),
                                       settings, Capsule());
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 20},
                  {field("Name", titleField), field("Folder", folderPicker(composed)),
                   field("Project", repoPicker(composed, openPanel)), field("Runs on", runPicker(composed, host)),
                   field("Model", modelPicker(composed))})
        .padding(20);
}

// The label is uppercased here, so callers write it in ordinary case.
View TarvikMacNewChatSheet::field(const std::string& label, View content) const
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 7},
        {macText(tarvik::text::uppercased(label), settings, 11, Font::Weight::semibold, TarvikMacTone::secondary)
             .tracking(1.2),
         std::move(content)});
}

View TarvikMacNewChatSheet::folderPicker(Binding<TarvikMacDraft> composed) const
{
    // With no folders there is nothing to pick: a sentence takes the place of the chips, and the
    // draft's folder id is left as it was.
    if (folders.empty())
        return macText("ViruviRedaro will make one called Projects.", settings, 12, Font::Weight::regular,
                       TarvikMacTone::secondary);
    const TarvikMacDraft current = composed.get();
    std::vector<View> chips;
    for (const auto& folder : folders) {
        // The press happens later, so the closure keeps its own copy of the id instead of a
        // reference into the folder list.
        const tarvik::Uuid id = folder.id;
        chips.push_back(chip(folder.name, current.folderID == id, [composed, id] {
                            composed.field(&TarvikMacDraft::folderID).set(id);
                        }).id(id.string()));
    }
    // The same 6 points separate the chips within a row and the rows themselves.
    return TarvikGlassGroup(6, FlowRow(6)(std::move(chips)));
}

// Shows one of three states: a local folder, a remote, or the button to choose a folder. The local
// folder is tested first, so it wins if a draft comes in with both. Each clear button resets only
// its own field.
View TarvikMacNewChatSheet::repoPicker(Binding<TarvikMacDraft> composed, const OpenPanelKey::Value& openPanel) const
{
    const TarvikMacDraft current = composed.get();
    View content;
    if (current.repoPath) {
        // For /home/me/Garden the title is "Garden" and the full path is the detail, which tells
        // apart folders of the same name.
        content = chosenRow("folder", std::filesystem::path(*current.repoPath).filename().string(), *current.repoPath,
                            [composed] { composed.field(&TarvikMacDraft::repoPath).set(std::nullopt); });
    } else if (current.remote) {
        content = chosenRow("chevron.left.forwardslash.chevron.right", *current.remote, "GitHub",
                            [composed] { composed.field(&TarvikMacDraft::remote).set(std::nullopt); });
    } else {
        content = VStack(
            {.alignment = HorizontalAlignment::leading, .spacing = 8},
            {HStack({.spacing = 8}, {smallButton("Choose a folder…", "folder",
                                                 [composed, openPanel] { chooseFolder(composed, openPanel); })}),
             macText("Optional. A chat with no project is where thinking happens before there is code.", settings, 11,
                     Font::Weight::regular, TarvikMacTone::tertiary)
                 .fixedSize(false, true)});
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, {content});
}

// One row per offered location, and under them the host field, present only while the server is
// selected. Its text lives in the sheet's state, so removing the field doesn't erase it.
View TarvikMacNewChatSheet::runPicker(Binding<TarvikMacDraft> composed, Binding<std::string> host) const
{
    std::vector<View> rows;
    for (const auto& location : TarvikRunLocation::offered())
        rows.push_back(runRow(composed, location).id(location.id()));
    std::vector<View> items{
        TarvikGlassGroup(6, VStack({.alignment = HorizontalAlignment::center, .spacing = 4}, std::move(rows)))};
    if (newChatIsServer(composed.get().run))
        items.push_back(macControl(TextField("user@host", host)
                                       .font(settings.font.font(12, Font::Weight::regular))
                                       .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                                       .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                       .frame({.height = 30}),
                                   settings, Capsule())
                            .id("serverHost"));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items));
}

View TarvikMacNewChatSheet::runRow(Binding<TarvikMacDraft> composed, const TarvikRunLocation& location) const
{
    // The case alone decides the selection: a server's host plays no part.
    const bool selected = composed.get().run.caseNumber() == location.caseNumber();
    // One shape serves the clickable area and the selection highlight, so the two cannot drift
    // apart.
    const Shape shape = RoundedRectangle(10);
    std::vector<View> label{
        SystemImage(std::string(location.symbol()))
            .font(Font::system(13))
            .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
            .frame({.width = 18}),
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
               {macText(location.title(), settings, 13, Font::Weight::medium, TarvikMacTone::primary),
                macText(std::string(location.blurb()), settings, 11, Font::Weight::regular, TarvikMacTone::tertiary)}),
        Spacer()};
    // Added after the spacer, which pushes the checkmark to the right edge.
    if (selected)
        label.push_back(SystemImage("checkmark")
                            .font(Font::system(11, Font::Weight::semibold))
                            .foregroundColor(macTone(TarvikMacTone::primary, settings.theme)));
    // The row is stretched before its content shape is set; that makes the full width clickable,
    // not only the symbol and the texts.
    const View row = HStack({.alignment = VerticalAlignment::center, .spacing = 10}, std::move(label))
                         .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                         .contentShape(shape);
    // The server row always starts with an empty host; the field beneath it holds the host.
    const TarvikRunLocation chosen = location;
    return Button([composed, chosen] { composed.field(&TarvikMacDraft::run).set(chosen); },
                  macSelection(row, selected, settings, shape))
        .buttonStyle(TarvikMacButtonStyle{});
}

View TarvikMacNewChatSheet::modelPicker(Binding<TarvikMacDraft> composed) const
{
    // Until a model is picked, the chip of the default from the settings is highlighted, but the
    // draft's model stays empty; only a press writes a name. If the name matches none of the
    // listed models, no chip is highlighted.
    const std::string chosen = composed.get().model.value_or(settings.modelName);
    std::vector<View> chips;
    for (const auto& model : TarvikModel::sample()) {
        // Serves as title, value and id of the chip, so the names in the list have to be distinct.
        const std::string name = model.name;
        chips.push_back(chip(name, chosen == name, [composed, name] {
                            composed.field(&TarvikMacDraft::model).set(name);
                        }).id(name));
    }
    return TarvikGlassGroup(6, FlowRow(6)(std::move(chips)));
}

// A detail that is too long is cut at its start, since the end of a path tells more:
// /home/me/work/Garden may show as "…/work/Garden".
View TarvikMacNewChatSheet::chosenRow(const std::string& symbol, const std::string& title, const std::string& detail,
                                      std::function<void()> clear) const
{
    const View row = HStack({.alignment = VerticalAlignment::center, .spacing = 9},
                            {SystemImage(symbol)
                                 .font(Font::system(12))
                                 .foregroundColor(macTone(TarvikMacTone::secondary, settings.theme)),
                             VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                    {macText(title, settings, 13, Font::Weight::medium, TarvikMacTone::primary),
                                     macText(detail, settings, 11, Font::Weight::regular, TarvikMacTone::tertiary)
                                         .lineLimit(1)
                                         .truncationMode(TruncationMode::head)}),
                             Spacer(),
                             TarvikMacIconButton{.symbol = "xmark", .help = "Clear", .size = 22, .action = clear}})
                         .padding(EdgeInsets{.top = 8, .leading = 11, .bottom = 8, .trailing = 11});
    return macControl(row, settings, RoundedRectangle(12));
}

// The caller decides whether the chip is selected; the chip itself keeps no state and only runs
// its action.
View TarvikMacNewChatSheet::chip(const std::string& title, bool selected, std::function<void()> action) const
{
    const View label = macText(title, settings, 12, Font::Weight::regular, TarvikMacTone::primary)
                           .padding(EdgeInsets{.leading = 11, .trailing = 11})
                           .frame({.height = 27})
                           .contentShape(Capsule());
    View button = Button(std::move(action), macSelection(label, selected, settings, Capsule()))
                      .buttonStyle(TarvikMacButtonStyle{});
    // An unselected chip gets a thin outline in place of the highlight. The outline lies on top of
    // the button, so it must let clicks through or it could take them from the chip.
    if (!selected)
        button = button.overlay(
            Capsule().stroke(macTone(TarvikMacTone::hairline, settings.theme), 1).allowsHitTesting(false));
    return button;
}

// Symbol and title share one ink, and the capsule content shape makes the padding around them
// clickable too.
View TarvikMacNewChatSheet::smallButton(const std::string& title, const std::string& symbol,
                                        std::function<void()> action) const
{
    const Color ink = macTone(TarvikMacTone::primary, settings.theme);
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                              {SystemImage(symbol).font(Font::system(11)).foregroundColor(ink),
                               Text(title).font(settings.font.font(12, Font::Weight::regular)).foregroundColor(ink)})
                           .padding(EdgeInsets{.leading = 11, .trailing = 11})
                           .frame({.height = 28})
                           .contentShape(Capsule());
    return macControl(Button(std::move(action), label).buttonStyle(TarvikMacButtonStyle{}), settings, Capsule());
}

// The callbacks are copied into the buttons' closures, which may run after this sheet value is
// gone. Either callback may be empty, in which case its button does nothing.
View TarvikMacNewChatSheet::footer(Binding<TarvikMacDraft> composed, Binding<std::string> host) const
{
    const std::function<void()> cancel = onCancel;
    const std::function<void(const TarvikMacDraft&)> create = onCreate;
    // Worked out anew with each build from the current draft and host, and used for both the
    // disabled state and the dimming.
    const bool enabled = canStart(composed.get(), host.get());
    const View cancelButton = Button(
                                  [cancel] {
                                      if (cancel)
                                          cancel();
                                  },
                                  macText("Cancel", settings, 13, Font::Weight::medium, TarvikMacTone::secondary)
                                      .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                      .frame({.height = 30}))
                                  .buttonStyle(TarvikMacButtonStyle{});
    const View startLabel = Text("Start")
                                .font(settings.font.font(13, Font::Weight::medium))
                                .foregroundColor(Color::white)
                                .padding(EdgeInsets{.leading = 18, .trailing = 18})
                                .frame({.height = 30})
                                .contentShape(Capsule());
    const View start = macControl(Button(
                                      [composed, host, create] {
                                          // Draft and host are read again at the press, so the
                                          // check and the chat use the values of that moment
                                          // rather than those of the last build. The button is
                                          // also the default action, so the Return key takes this
                                          // same path. Nothing here closes the sheet afterwards;
                                          // that is left to `onCreate`.
                                          if (create && canStart(composed.get(), host.get()))
                                              create(started(composed.get(), host.get()));
                                      },
                                      startLabel)
                                      .buttonStyle(TarvikMacButtonStyle{})
                                      .keyboardShortcut(KeyboardShortcut::defaultAction()),
                                  settings, Capsule(), TarvikMacPalette::action)
                           .disabled(!enabled)
                           .opacity(enabled ? 1 : 0.5);
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {Spacer(), cancelButton, start})
        .padding(EdgeInsets{.top = 14, .leading = 20, .bottom = 14, .trailing = 20});
}
