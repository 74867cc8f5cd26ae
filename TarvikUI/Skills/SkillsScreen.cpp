/*
 * Shows the person's skills as rows, opens one of them or a blank draft in an editor sheet, and
 * brings in others through an import sheet. The body method creates the view state and hands it to
 * both sheets as bindings; the skill list itself stays with the owner, and changes are written
 * back as a whole list through the skills binding. An import takes two presses of the same button:
 * the first runs runImport, which fetches and stores what was found for preview, and the second
 * passes that to merged and closes the sheet. Opening the import sheet clears what the previous
 * import left.
 */
#include "TarvikUI/Skills/SkillsScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Skills/SkillEditor.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The state one import shares between the screen, the sheet and the background work. It is copied
// into closures freely, which works because the copied bindings still reach the same state.
struct ImportState {
    Binding<bool> importing;
    Binding<std::string> field;
    Binding<bool> busy;
    // Holds a value only after a failed fetch; runImport empties it before the next attempt.
    Binding<std::optional<std::string>> error;
    Binding<bool> focused;
    // What the last import read, waiting for the person to accept it.
    Binding<std::vector<TarvikSkillImport>> found;
    // Runs a piece of work that returns a closure. The work does the slow reading, and the
    // returned closure applies the outcome to the bindings.
    std::function<void(TarvikViewWork::Work)> start;
};

// Starts the fetch for the first press. It returns at once, and the outcome arrives later through
// found or error.
void runImport(const TarvikSkillsScreen& screen, const ImportState& state)
{
    // The button is disabled in these cases too, but the check here also covers a second press
    // handled before the view is rebuilt, so two fetches do not run side by side.
    if (!TarvikSkillsScreen::canImport(state.field.get()) || state.busy.get())
        return;
    // Busy is set before the work starts, since the guard above relies on it. The old error and
    // results go at the same time, so the sheet does not show them next to the new attempt.
    state.busy.set(true);
    state.error.set(std::nullopt);
    state.found.set({});
    // The field is read here, before the work begins, so later typing does not change what is
    // being fetched. The reader is copied as well, which frees the work from the lifetime of the
    // screen value.
    state.start([state, text = state.field.get(), reader = screen.importer](std::stop_token stop) {
        try {
            // fetchAll runs while this closure is being created, not when it is called, so it is
            // still inside the try block and its error reaches the catch below. Both returns spell
            // out std::function because a lambda with several returns needs one common type.
            return std::function<void()>([state, imports = TarvikSkillImporter::fetchAll(text, reader, stop)] {
                state.found.set(imports);
                // Both outcomes must clear busy, or the guard in runImport would refuse every
                // later import.
                state.busy.set(false);
            });
        } catch (const TarvikSkillImportError& error) {
            // The message is copied out now because the caught exception is gone by the time the
            // closure runs.
            return std::function<void()>([state, message = error.localizedDescription()] {
                state.error.set(message);
                state.busy.set(false);
            });
        }
    });
}

// One import in full, as the person reads it before it becomes a skill an agent follows.
View importedPreview(const ViewContext& context, const TarvikSkillImport& found)
{
    // A throwaway skill, built only so that takeoverPhrases can examine the import. Its default id
    // and empty symbol do not reach the list, because merged creates the stored skill with values
    // of its own.
    const TarvikSkill asSkill{{},
                              found.name,
                              found.command,
                              found.description,
                              found.instructions,
                              "",
                              TarvikSkill::Source::imported(found.source)};
    // The length is counted in graphemes rather than bytes, so it matches the characters a person
    // sees: "café" counts as 4, though it takes 5 bytes in UTF-8 with a precomposed é.
    std::vector<View> lines{
        Text(found.name).font(Typography::rowTitle()).foregroundColor(tarvik::themed(context, Colors::textPrimary())),
        Text("/" + found.command + " · " +
             TarvikL10n::s("skills.import.length",
                           {static_cast<long long>(tarvik::text::graphemeCount(found.instructions))}))
            .font(Typography::caption())
            .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
    };
    // One line for each phrase, placed above the instructions so that it is read first. With no
    // phrases the preview goes straight on to the instructions.
    for (const std::string& phrase : asSkill.takeoverPhrases())
        lines.push_back(Text(TarvikL10n::s("skills.import.findings", {phrase}))
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                            .fixedSize(false, true));
    // The instructions are passed on uncut, since this preview is where the person decides whether
    // to accept them.
    lines.push_back(View(TarvikAgentRichText{found.instructions, false}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(lines))
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())));
}

// Holds the screen by value for its skills binding and importer, and the state whose bindings the
// screen's body created.
struct SkillImportSheet {
    TarvikSkillsScreen screen;
    ImportState state;

    View body(ViewContext& context) const;
};

View SkillImportSheet::body(ViewContext& context) const
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    const bool importable = TarvikSkillsScreen::canImport(state.field.get());
    // One copy serves the previews, the label and the press handler, so what a press adds is
    // exactly what was on show when the button was built.
    const std::vector<TarvikSkillImport> found = state.found.get();
    std::vector<View> parts{
        Text(TarvikL10n::s("skills.import.intro"))
            .font(Typography::body())
            .foregroundColor(color(Colors::textSecondary()))
            .fixedSize(false, true),
        TextField(TarvikL10n::s("skills.import.placeholder"), state.field, Axis::vertical)
            .font(Typography::code())
            .lineLimit(1, 4)
            .focused(state.focused)
            .padding(12)
            .background(RoundedRectangle(14).fill(color(Colors::fillOnSheet()))),
    };
    if (const std::optional<std::string> error = state.error.get())
        parts.push_back(Text(*error)
                            .font(Typography::caption())
                            .foregroundColor(color(Colors::textPrimary()))
                            .fixedSize(false, true));
    for (const TarvikSkillImport& import : found)
        parts.push_back(importedPreview(context, import));
    // The label follows the step: a spinner while fetching, the import action while nothing has
    // been found, and the add action once there are previews to accept.
    View label = state.busy.get()
                     ? ProgressView().tint(color(Colors::textInverse()))
                     : View(Text(TarvikL10n::s(found.empty() ? "skills.import.action" : "skills.import.add"))
                                .font(Typography::rowTitle()));
    // Whether found is empty decides the step. After a fetch with two results, the rebuilt button
    // captures those two and the next press adds them; a failed fetch leaves found empty, so the
    // next press tries again.
    const auto press = [screen = screen, state = state, found] {
        if (found.empty()) {
            runImport(screen, state);
            return;
        }
        // The skill list is read at the moment of the press, so changes made since the sheet was
        // built are kept.
        screen.skills.set(TarvikSkillsScreen::merged(screen.skills.get(), found));
        state.found.set({});
        state.importing.set(false);
    };
    // Only an empty field dims the button. While busy it is disabled at full strength, which keeps
    // the spinner clearly visible.
    parts.push_back(Button(press, label.foregroundColor(color(Colors::textInverse()))
                                      .frame({.maxWidth = infinity, .minHeight = 52, .maxHeight = 52})
                                      .background(Capsule().fill(color(Colors::inverse())))
                                      .opacity(importable ? 1.0 : 0.4))
                        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                        .disabled(!importable || state.busy.get()));
    parts.push_back(Text(TarvikL10n::s("skills.import.footer"))
                        .font(Typography::caption())
                        .foregroundColor(color(Colors::textSecondary()))
                        .fixedSize(false, true));
    const View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(parts))
                             .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20});
    // The close action only lowers the importing flag; the cleanup happens in the import row's
    // action when the sheet is next opened. Focus is requested on appearing, so the person can
    // paste straight away.
    return View(TarvikSheet{TarvikL10n::s("skills.import"), TarvikSheetLeading::close,
                            [state = state] { state.importing.set(false); }, std::nullopt, EmptyView(), content})
        .presentationDetents({PresentationDetent::medium(), PresentationDetent::large()})
        .presentationCornerRadius(TarvikTokens::Radii::sheet)
        .presentationDragIndicator(Visibility::hidden)
        .onAppear([state = state] { state.focused.set(true); });
}

} // namespace

bool TarvikSkillsScreen::canImport(const std::string& importField)
{
    // Nothing but the ends is trimmed, and only for this test: a field of two spaces and a tab
    // gives false, while " a " gives true and is passed to the importer untrimmed.
    return !tarvik::text::trimmingSpacesAndTabs(importField).empty();
}

std::vector<TarvikSkill> TarvikSkillsScreen::merged(std::vector<TarvikSkill> skills,
                                                    const std::vector<TarvikSkillImport>& imports)
{
    for (const TarvikSkillImport& import : imports) {
        // An earlier import gives way only when its command is exactly equal. With a written
        // "plan" and an imported "plan" in the list, importing "plan" again keeps the written one
        // and replaces the other. The rule also applies within one batch: if two imports share a
        // command, the second removes the first, which was appended a moment before.
        std::erase_if(skills, [&](const TarvikSkill& skill) {
            return skill.command == import.command && skill.source.isImported();
        });
        // The id is new even when an earlier import is replaced, so the accepted skill counts as a
        // different one wherever skills are matched by id.
        skills.push_back({tarvik::Uuid::random(), import.name, import.command, import.description, import.instructions,
                          "book.closed.fill", TarvikSkill::Source::imported(import.source)});
    }
    return skills;
}

View TarvikSkillsScreen::actionRow(const ViewContext& context, const std::string& icon, const std::string& title,
                                   std::function<void()> action)
{
    // The fixed icon box keeps the titles aligned whatever the width of the symbol. The Spacer
    // stretches the row, and the content shape makes that empty part pressable.
    return Button(std::move(action),
                  HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                         {SystemImage(icon).font(Font::system(20)).frame({.width = 28, .height = 28}),
                          Text(title).font(Typography::rowTitle()), Spacer()})
                      .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                      .padding(EdgeInsets{.leading = 20, .trailing = 20})
                      .frame({.minHeight = 56})
                      .contentShape(Rectangle()))
        .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::selection});
}

View TarvikSkillsScreen::skillRow(const ViewContext& context, const TarvikSkill& skill)
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    std::vector<View> source{Text(skill.source.localizedName())};
    // A skill that can't run stays in the list and can be opened; the warning is added after its
    // source, with a dot between them.
    if (!skill.isRunnable()) {
        source.push_back(Text("·"));
        source.push_back(Text(TarvikL10n::s("skills.empty.warning")));
    }
    View content = HStack(
        {.alignment = VerticalAlignment::top, .spacing = 12},
        {SystemImage(skill.symbol)
             .font(Font::system(22))
             .foregroundColor(color(Colors::textPrimary()))
             .frame({.width = 28, .height = 28}),
         VStack(
             {.alignment = HorizontalAlignment::leading, .spacing = 4},
             {HStack(
                  {.alignment = VerticalAlignment::center, .spacing = 8},
                  {Text(skill.name).font(Typography::rowTitle()).foregroundColor(color(Colors::textPrimary())),
                   Text(skill.slashToken()).font(Typography::code()).foregroundColor(color(Colors::textSecondary()))}),
              Text(skill.summary)
                  .font(Typography::caption())
                  .foregroundColor(color(Colors::textSecondary()))
                  .multilineTextAlignment(TextAlignment::leading)
                  .fixedSize(false, true),
              HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(source))
                  .font(Typography::caption())
                  .foregroundColor(color(Colors::textTertiary()))}),
         Spacer(),
         SystemImage("chevron.right")
             .font(Font::system(13, Font::Weight::semibold))
             .foregroundColor(color(Colors::textTertiary()))
             .padding(EdgeInsets{.top = 4})});
    // The separator is drawn over the padded row, along its bottom edge. It starts at 60, which is
    // the leading padding of 20, the icon width of 28 and the spacing of 12, so it lines up with
    // the text; change those together.
    return content.padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})
        .contentShape(Rectangle())
        .overlay(Rectangle().fill(color(Colors::separator())).frame({.height = 1}).padding(EdgeInsets{.leading = 60}),
                 Alignment::bottom);
}

View TarvikSkillsScreen::body(ViewContext& context) const
{
    // Doubles as the switch for the editor sheet: a skill in it presents the editor for that
    // skill, and nullopt closes the editor.
    const Binding<std::optional<TarvikSkill>> editing = context.state<std::optional<TarvikSkill>>("editing");
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const ImportState state{
        .importing = context.state<bool>("importing", false),
        .field = context.state<std::string>("importField", ""),
        .busy = context.state<bool>("importBusy", false),
        .error = context.state<std::optional<std::string>>("importError", std::nullopt),
        .focused = context.state<bool>("importFocused", false),
        .found = context.state<std::vector<TarvikSkillImport>>("importFound", {}),
        .start = TarvikViewWork::starter(work.get()),
    };
    const std::vector<TarvikSkill> list = skills.get();
    std::vector<View> rows;
    // Each handler keeps its own copy of the skill, so the editor opens with the values the row
    // was showing.
    for (const TarvikSkill& skill : list)
        rows.push_back(Button([editing, skill] { editing.set(skill); }, skillRow(context, skill))
                           .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press})
                           .id(skill.id.string()));
    const View actions = VStack({.spacing = 0},
                                {actionRow(context, "square.and.arrow.down", TarvikL10n::s("skills.import"),
                                           [state] {
                                               // The sheet is raised last, after the leftovers of
                                               // the previous import are cleared. Busy is not
                                               // touched here, because the closures of a running
                                               // import are what clear it.
                                               state.field.set("");
                                               state.error.set(std::nullopt);
                                               state.found.set({});
                                               state.importing.set(true);
                                           }),
                                 actionRow(context, "plus", TarvikL10n::s("skills.add"), [editing] {
                                     // The draft is not in the list yet. It gets its id now, and
                                     // only saving adds it, so closing the editor drops it without
                                     // a trace.
                                     editing.set(TarvikSkill{tarvik::Uuid::random(), "", "", "", "", "sparkles",
                                                             TarvikSkill::Source::written()});
                                 })});
    const View scroll = ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                                          {Text(TarvikL10n::s("skills.intro"))
                                               .font(Typography::body())
                                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                               .fixedSize(false, true)
                                               .padding(EdgeInsets{.leading = 20, .trailing = 20}),
                                           VStack({.spacing = 0}, std::move(rows)), actions})
                                       .padding(EdgeInsets{.top = 12, .bottom = 32}));
    // The closures below outlive this call, so they capture a copy of the screen instead of the
    // this pointer.
    const TarvikSkillsScreen screen = *this;
    return VStack({.spacing = 0}, {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false,
                                                     TarvikIconGlyph::system("xmark"), onBack}),
                                   scroll})
        .background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea())
        .sheet<TarvikSkill>(
            editing, [](const TarvikSkill& skill) { return skill.id.string(); },
            [screen, editing](const TarvikSkill& skill) {
                return View(TarvikSkillEditor{skill,
                                              [screen, editing](const TarvikSkill& saved) {
                                                  // Read again at saving time rather than taken from
                                                  // the list above, which may be out of date by then.
                                                  std::vector<TarvikSkill> list = screen.skills.get();
                                                  // Matching goes by id because the name and the
                                                  // command may have been edited. A skill already
                                                  // stored is replaced in place and keeps its
                                                  // position; a new draft is not found and goes to the
                                                  // end.
                                                  const auto stored = std::ranges::find(list, saved.id,
                                                                                        &TarvikSkill::id);
                                                  if (stored != list.end())
                                                      *stored = saved;
                                                  else
                                                      list.push_back(saved);
                                                  screen.skills.set(std::move(list));
                                                  editing.set(std::nullopt);
                                              },
                                              [screen, editing](const TarvikSkill& deleted) {
                                                  // Deleting a draft that was never saved matches
                                                  // nothing, so the list is written back unchanged and
                                                  // the editor closes.
                                                  std::vector<TarvikSkill> list = screen.skills.get();
                                                  std::erase_if(list, [&](const TarvikSkill& skill) {
                                                      return skill.id == deleted.id;
                                                  });
                                                  screen.skills.set(std::move(list));
                                                  editing.set(std::nullopt);
                                              },
                                              [editing] { editing.set(std::nullopt); }})
                    .presentationDetents({PresentationDetent::large()})
                    .presentationCornerRadius(TarvikTokens::Radii::sheet)
                    .presentationDragIndicator(Visibility::hidden);
            })
        .sheet(state.importing, [screen, state] {
            return View(SkillImportSheet{screen, state});
        });
}
